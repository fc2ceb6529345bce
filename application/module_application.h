#pragma once
// Registration of the application library, after the foundation's and the data core's.
void EnregistrerModuleApplication();
