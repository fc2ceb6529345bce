// Empty body, so calling it during module registration does nothing.
void EnregistrerNetBase() {}
