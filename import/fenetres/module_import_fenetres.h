#pragma once
// Registration of the import windows: their resource strings. Called after the toolkit's and the
// import library's.

void EnregistrerModuleImportFenetres();
