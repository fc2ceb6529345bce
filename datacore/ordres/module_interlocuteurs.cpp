void EnregistrerInterlocuteurs() {}
