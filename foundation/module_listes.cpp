// Registration of the counted lists, sorted sets and merge sort.

void EnregistrerModuleListes() {}
