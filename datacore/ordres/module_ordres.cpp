void EnregistrerInterlocuteurs();

void EnregistrerModuleOrdres() { EnregistrerInterlocuteurs(); }
