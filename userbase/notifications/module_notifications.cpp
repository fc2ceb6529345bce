// Registration of the change notifiers, the change orders and the user-base commands.
void EnregistrerNotificateursUtilisateurs();
void EnregistrerCommandesUtilisateurs();

void EnregistrerModuleNotifications() {
  EnregistrerNotificateursUtilisateurs();
  EnregistrerCommandesUtilisateurs();
}
