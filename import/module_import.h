#pragma once
// Registration of the user import library: its resource strings, and the format settings of the
// fields for the user's locale. Called from main and from the test main, after the user base's.

void EnregistrerModuleImport();
