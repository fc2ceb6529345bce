// Registration of the maths, checksums, string helpers and text files: their texts are the
// runtime's own, declared with the foundation's.

void EnregistrerModuleTextes() {}
