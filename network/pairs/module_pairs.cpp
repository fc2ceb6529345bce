// Registration of this unit's classes and resource strings.
void EnregistrerPairs() {}
