void EnregistrerTableauxSerialisables() {}
