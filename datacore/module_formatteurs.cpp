// Registration of the formatters and durations.

void EnregistrerModuleFormatteurs() {}
