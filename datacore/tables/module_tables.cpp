// Registration of the tables area: its resource strings.
void EnregistrerModuleTables() {}
