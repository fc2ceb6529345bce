#pragma once
// Closing the secondary windows of the process (before a lock or a forced stop): every form other
// than the main one is cancelled and hidden, and every other visible window of the process is sent
// Escape and asked to close.

class QWidget;

// AFichePrincipale: the main form; nil takes the first top-level main window of the application.
// Forms are found by their object name: "FicheProfile" is always left alone, and
// "AttenteReponseServeur" is cancelled even when hidden. Answers true when it touched a window.
bool FermerFenetresModales(QWidget* AFichePrincipale = nullptr);
