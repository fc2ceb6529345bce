// Empty body: the transactions registration step currently performs no work.
void EnregistrerTransactionsBase() {}
