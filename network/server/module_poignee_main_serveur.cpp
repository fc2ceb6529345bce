// Registration of this unit's classes and resource strings: the handshake has neither (its
// blacklist reasons are the system's fixed texts, its wire records are not serialised by class).
void EnregistrerPoigneeMainServeur() {}
