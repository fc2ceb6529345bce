#pragma once
// Registration of the user-base library, after the application framework's.
void EnregistrerModuleUtilisateurs();
