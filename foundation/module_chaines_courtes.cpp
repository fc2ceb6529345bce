// Registration of the association tables and short strings.

void EnregistrerModuleChainesCourtes() {}
