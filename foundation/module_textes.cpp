// Registration of the maths, checksums, string helpers and text files.

void EnregistrerModuleTextes() {}
