/*
 * Builds the support question form by hand and binds it to a TCourrierAssistance object, which it
 * does not own. Initialiser creates and places every widget and wires each one so that an edit is
 * written into the object at once. Lier, called after it, fills the fields from the object under a
 * loading flag, so that the change signals raised by that filling are not written back. The
 * telephone and file name fields are checked when the user leaves them, and Envoyer checks the
 * whole object before closing the form. The launch function wraps the form, the settings editor,
 * messages, confirmation and a wait window as callbacks for LancerCourrierAssistance.
 */
#include "fiche_courrier_assistance.h"

#include "attente_patience.h"
#include "fichiers_dialogues.h"
#include "gestion_skin.h"
#include "pile_gestion_message_simple.h"
#include "placement_fenetres.h"
#include "presse_papiers.h"
#include "stockage_parametres_smtp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPalette>

#include <memory>

namespace {

// The client width that every row and panel is laid out against; buttons are placed from its right
// edge, 8 pixels in.
constexpr int LargeurClientAssistance = 470;
constexpr int XChampsAssistance = 170;
// Six pairs of digits, a blank between two pairs: 17 characters shown, kept without the blanks.
const QString MasqueTelephone = QStringLiteral("99 99 99 99 99 99; ");

// A field's label, with the red asterisk of a required field.
QLabel* EtiquetteAssistance(QWidget* AParent, const QString& ATexte, int AY, bool AObligatoire) {
  // Label and asterisk sit 3 pixels below the field's top, and the asterisk is placed 2 pixels
  // past the width of the label as created.
  QLabel* l = EtiquetteFenetreMessagerie(AParent, ATexte, 8, AY + 3);
  if (AObligatoire) {
    QLabel* etoile = EtiquetteFenetreMessagerie(AParent, QStringLiteral("*"), 8 + l->width() + 2, AY + 3, true);
    QPalette p = etoile->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    etoile->setPalette(p);
  }
  return l;
}

// By default a field runs from x 170 to 8 pixels short of the right edge: 470 - 170 - 8 = 292
// pixels wide.
TVmbsSkinEdit* ChampAssistance(QWidget* AParent, int AY,
                               int ALargeur = LargeurClientAssistance - XChampsAssistance - 8) {
  auto* e = new TVmbsSkinEdit(AParent);
  e->setMaxLength(TFicheEnvoiCourrierAssistance::LongueurMaxChamp);
  e->setGeometry(XChampsAssistance, AY, ALargeur, 21);
  return e;
}

}  // namespace

TFicheEnvoiCourrierAssistance::TFicheEnvoiCourrierAssistance(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

// The rows are 26 pixels apart (y 8, 34, 60, 86, 112) and every field starts at x 170.
void TFicheEnvoiCourrierAssistance::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(FicheCourrierAssistance_RS_Titre));
  QWidget* c = Client();
  EtiquetteAssistance(c, LireChaine(FicheCourrierAssistance_RS_EmailDestinataire), 8, true);
  EditEmailDest = ChampAssistance(c, 8);
  EtiquetteAssistance(c, LireChaine(FicheCourrierAssistance_RS_Contact), 34, false);
  EditContact = ChampAssistance(c, 34);
  EtiquetteAssistance(c, LireChaine(FicheCourrierAssistance_RS_NomExpediteur), 60, true);
  EditNomExpediteur = ChampAssistance(c, 60);
  EtiquetteAssistance(c, LireChaine(FicheCourrierAssistance_RS_Telephone), 86, true);
  // The telephone field is only 120 pixels wide (x 170 to 290), which leaves room on its row for
  // the two radio buttons at x 300 and 370.
  EditTelephone = ChampAssistance(c, 86, 120);
  EditTelephone->setInputMask(MasqueTelephone);
  // The filter sees the mouse releases and focus losses of this field; see eventFilter.
  EditTelephone->installEventFilter(this);
  RBDirect = new TVmSkinRadioButton(c);
  RBDirect->SetCaption(LireChaine(FicheCourrierAssistance_RS_Direct));
  RBDirect->SetGroupeIndex(1);
  RBDirect->move(XChampsAssistance + 130, 90);
  RBStandard = new TVmSkinRadioButton(c);
  RBStandard->SetCaption(LireChaine(FicheCourrierAssistance_RS_Standard));
  RBStandard->SetGroupeIndex(1);
  RBStandard->move(XChampsAssistance + 200, 90);
  RBStandard->SetChecked(true);
  EtiquetteAssistance(c, LireChaine(FicheCourrierAssistance_RS_NomEtablissement), 112, false);
  EditNomEtablissement = ChampAssistance(c, 112);

  // The file panel starts at y 138 and is 52 high; whether it shows decides where Disposer puts
  // everything below it.
  PanelFichier = new QWidget(c);
  PanelFichier->setGeometry(0, 138, LargeurClientAssistance, 52);
  CBAvecBase = new TVmSkinCheckBox(PanelFichier);
  CBAvecBase->SetCaption(LireChaine(FicheCourrierAssistance_RS_AvecBase));
  CBAvecBase->move(8, 4);
  // ChampAssistance places the field at x 170; it is moved to x 8, and its width of 350 leaves
  // room for "Parcourir..." on the right.
  EditNomFichier = ChampAssistance(PanelFichier, 24, LargeurClientAssistance - 120);
  EditNomFichier->move(8, 24);
  BtnParcourir = BoutonFenetreMessagerie(PanelFichier, LireChaine(FicheCourrierAssistance_RS_Parcourir));
  BtnParcourir->move(LargeurClientAssistance - 8 - BtnParcourir->width(), 22);
  EditNomFichier->installEventFilter(this);

  // Everything below the file panel is held in FBas so that Disposer can move it as one block.
  FBas = new QWidget(c);
  EtiquetteAssistance(FBas, LireChaine(FicheCourrierAssistance_RS_Description), 0, true);
  MemoDescription = new TVmSkinMemo(FBas);
  MemoDescription->setGeometry(8, 22, LargeurClientAssistance - 16, 120);
  PanelCapture = new QWidget(FBas);
  PanelCapture->setGeometry(0, 146, LargeurClientAssistance, 22);
  CBAvecCaptureEcran = new TVmSkinCheckBox(PanelCapture);
  CBAvecCaptureEcran->SetCaption(LireChaine(FicheCourrierAssistance_RS_Capture));
  CBAvecCaptureEcran->move(8, 2);
  LabelLegende = EtiquetteFenetreMessagerie(FBas, LireChaine(FicheCourrierAssistance_RS_Legende), 8, 150);
  BtnAnnuler = BoutonFenetreMessagerie(FBas, LireChaine(FicheCourrierAssistance_RS_Annuler));
  BtnAnnuler->SetModalResult(mrCancel);
  BtnValider = BoutonFenetreMessagerie(FBas, LireChaine(FicheCourrierAssistance_RS_Envoyer));
  // The buttons are placed from the right: "Envoyer" 8 pixels in from the edge, "Annuler" 6 pixels
  // to its left; Disposer later sets their height.
  BtnValider->move(LargeurClientAssistance - 8 - BtnValider->width(), 172);
  BtnAnnuler->move(BtnValider->x() - 6 - BtnAnnuler->width(), 172);
  FBas->resize(LargeurClientAssistance, 202);

  // Every change goes into the object at once.
  const auto lier = [this](QLineEdit* AEdit, QString TCourrierAssistance::*AChamp) {
    QObject::connect(AEdit, &QLineEdit::textChanged, this, [this, AChamp](const QString& ATexte) {
      if (FCourrier && !FChargement) FCourrier->*AChamp = ATexte;
    });
  };
  lier(EditEmailDest, &TCourrierAssistance::EMailContact);
  lier(EditContact, &TCourrierAssistance::NomContact);
  lier(EditNomExpediteur, &TCourrierAssistance::NomExpediteur);
  lier(EditNomEtablissement, &TCourrierAssistance::NomEtablissement);
  // textEdited fires only for the user's typing, so FTelephoneModifie marks a real edit and a
  // focus loss revalidates only after one.
  QObject::connect(EditTelephone, &QLineEdit::textEdited, this, [this] {
    FTelephoneModifie = true;
    if (FCourrier && !FChargement) FCourrier->SetTelephone(EditTelephone->text());
  });
  // Enter validates the number, then moves the focus to the contact field.
  QObject::connect(EditTelephone, &QLineEdit::returnPressed, this, [this] {
    ValiderTelephone();
    EditContact->setFocus();
  });
  MemoDescription->installEventFilter(this);
  QObject::connect(RBDirect, &TVmCustomCBRB::Clicked, this, [this] {
    if (FCourrier && !FChargement) FCourrier->TelephoneDirect = RBDirect->Checked();
  });
  // Both radio buttons write the same flag: Standard checked means the line is not direct.
  QObject::connect(RBStandard, &TVmCustomCBRB::Clicked, this, [this] {
    if (FCourrier && !FChargement) FCourrier->TelephoneDirect = !RBStandard->Checked();
  });
  QObject::connect(CBAvecBase, &TVmCustomCBRB::Clicked, this, [this] {
    if (FCourrier && !FChargement) FCourrier->AvecBase = CBAvecBase->Checked();
  });
  QObject::connect(CBAvecCaptureEcran, &TVmCustomCBRB::Clicked, this, [this] {
    if (FCourrier && !FChargement) FCourrier->InclureCaptureEcran = CBAvecCaptureEcran->Checked();
  });
  QObject::connect(BtnParcourir, &QPushButton::clicked, this, [this] { Parcourir(); });
  QObject::connect(BtnValider, &QPushButton::clicked, this, [this] { Envoyer(); });
  // Runs last, once every panel it measures exists.
  Disposer();
}

void TFicheEnvoiCourrierAssistance::Disposer() {
  // isVisibleTo answers even before the form is shown. With the file panel shown, y = 138 + 52 =
  // 190 and FBas goes to 194; with it hidden, y = 138 and FBas goes to 142.
  const int y = PanelFichier->isVisibleTo(this) ? PanelFichier->y() + PanelFichier->height() : PanelFichier->y();
  FBas->move(0, y + 4);
  const bool capture = PanelCapture->isVisibleTo(this);
  // The capture row pushes the legend and the buttons 22 pixels lower: legend at 150 or 172,
  // buttons at 172 or 194, and FBas 202 or 224 high.
  LabelLegende->move(8, capture ? 172 : 150);
  const int bas = capture ? 194 : 172;
  BtnValider->move(BtnValider->x(), bas);
  BtnAnnuler->move(BtnAnnuler->x(), bas);
  FBas->resize(LargeurClientAssistance, bas + 30);
  // The client ends at the bottom of FBas, e.g. 194 + 224 = 418 with both panels shown, 142 + 202
  // = 344 with neither.
  AjusterClientFenetreMessagerie(this, LargeurClientAssistance, FBas->y() + FBas->height());
}

// Call after Initialiser; set PanelFichierVisible before calling this, since it is read here.
void TFicheEnvoiCourrierAssistance::Lier(TCourrierAssistance* ACourrier, bool AFichierFixe, bool AAvecCapture) {
  FCourrier = ACourrier;
  FFichierFixe = AFichierFixe;
  // The loading flag stays set while the fields are filled, so the object's own values are not
  // written back through the change handlers.
  FChargement = true;
  EditEmailDest->setText(ACourrier->EMailContact);
  EditContact->setText(ACourrier->NomContact);
  EditTelephone->setText(TCourrierAssistance::FormatageTelephonePourAffichage(ACourrier->Telephone()));
  RBDirect->SetCheckedSansClic(ACourrier->TelephoneDirect);
  RBStandard->SetCheckedSansClic(!ACourrier->TelephoneDirect);
  CBAvecBase->SetCheckedSansClic(ACourrier->AvecBase);
  EditNomExpediteur->setText(ACourrier->NomExpediteur);
  EditNomEtablissement->setText(ACourrier->NomEtablissement);
  MemoDescription->setPlainText(ACourrier->Description.join(QStringLiteral("\n")));
  // A fixed file shows its name only and cannot be changed.
  EditNomFichier->setText(AFichierFixe ? QFileInfo(ACourrier->NomBase).fileName() : ACourrier->NomBase);
  EditNomFichier->setReadOnly(AFichierFixe);
  BtnParcourir->setEnabled(!AFichierFixe);
  BtnParcourir->setVisible(!AFichierFixe);
  // The box can be checked only when VerificationExistenceBase accepts the object's database name.
  CBAvecBase->setEnabled(TCourrierAssistance::VerificationExistenceBase(ACourrier->NomBase));
  CBAvecCaptureEcran->setEnabled(!ACourrier->CaptureEcran.isEmpty());
  CBAvecCaptureEcran->SetCheckedSansClic(false);
  // Every bind starts with the capture left out, both in the box and in the object.
  ACourrier->InclureCaptureEcran = false;
  PanelCapture->setVisible(AAvecCapture);
  PanelFichier->setVisible(PanelFichierVisible);
  FChargement = false;
  // Cleared after filling, so that the shown number does not count as an edit.
  FTelephoneModifie = false;
  Disposer();
}

// The object parses the typed text; the field is then refilled from the object's own formatting of
// the number, under the loading flag as in Lier.
void TFicheEnvoiCourrierAssistance::ValiderTelephone() {
  if (FCourrier == nullptr) return;
  FCourrier->SetTelephone(EditTelephone->text());
  FChargement = true;
  EditTelephone->setText(TCourrierAssistance::FormatageTelephonePourAffichage(FCourrier->Telephone()));
  FChargement = false;
  FTelephoneModifie = false;
}

void TFicheEnvoiCourrierAssistance::PlacerCurseurTelephone() {
  // A selection made by the user is left alone.
  if (EditTelephone->hasSelectedText()) return;
  // The mask takes a digit only where it has room for one, and drops what comes after its last
  // place: the caret put past the first empty place goes back to it, so that what is typed next
  // fills the number from there.
  const QString affiche = EditTelephone->displayText();
  const int curseur = EditTelephone->cursorPosition();
  // Only the places before the mask's ';' (its 17 shown characters) are looked at. For example,
  // with "0123" typed the display is "01 23" followed by blanks; a click at 12 finds digit place 6
  // empty and moves the caret there.
  for (int i = 0; i < curseur && i < affiche.size() && i < MasqueTelephone.indexOf(u';'); ++i)
    if (MasqueTelephone[i] == u'9' && affiche[i] == u' ') {
      EditTelephone->setCursorPosition(i);
      return;
    }
}

void TFicheEnvoiCourrierAssistance::Parcourir() {
  // Does nothing with no object bound or when the file is fixed.
  if (FCourrier == nullptr || FFichierFixe) return;
  // In the folder of the typed file, with its name; else where the last database of that kind was.
  const QString tape = EditNomFichier->text().trimmed();
  QString nom;
  QString dossier;
  if (!tape.isEmpty()) {
    const QFileInfo fichier(tape);
    nom = fichier.fileName();
    dossier = fichier.absolutePath();
  } else {
    // When no earlier database is known, the folder stays empty and goes to the dialog as it is.
    const QString derniere = Registre::GetCheminDerniereBase(FCourrier->ExtensionBase, QString(), false);
    if (!derniere.isEmpty()) dossier = QFileInfo(derniere).absolutePath();
  }
  // nom both proposes a name and receives the chosen path; on cancel nothing is changed.
  if (!TVmDialogueFichiers::ChoisirFichier(nom, FCourrier->FiltreRecherche, this,
                                           ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing,
                                           QString(), QString(), dossier, FCourrier->ExtensionBase))
    return;
  FCourrier->NomBase = nom;
  FChargement = true;
  EditNomFichier->setText(nom);
  FChargement = false;
  // The object's database version follows each new name.
  FCourrier->ActualiserVersionBase();
  CBAvecBase->setEnabled(TCourrierAssistance::VerificationExistenceBase(nom));
}

void TFicheEnvoiCourrierAssistance::ValiderNomFichier() {
  // FVerificationFichier blocks a nested check while the message shows or the focus is moved back
  // to the field.
  if (FCourrier == nullptr || FFichierFixe || FVerificationFichier) return;
  const QString nom = EditNomFichier->text().trimmed();
  // An empty name is accepted and clears the database; the box is enabled only when a name is
  // kept.
  if (nom.isEmpty() || TCourrierAssistance::VerificationExistenceBase(nom)) {
    FCourrier->NomBase = nom;
    if (!nom.isEmpty()) FCourrier->ActualiserVersionBase();
    CBAvecBase->setEnabled(!nom.isEmpty());
  } else {
    FVerificationFichier = true;
    // Leaving for "Annuler" needs no word: the form is going away.
    if (QApplication::focusWidget() != BtnAnnuler && OnMessage)
      OnMessage(LireChaine(FicheCourrierAssistance_RS_BaseDeDonneesInexistante),
                LireChaine(FicheCourrierAssistance_RS_VerifierNomBase), false);
    EditNomFichier->setFocus();
    CBAvecBase->setEnabled(false);
    FVerificationFichier = false;
  }
  // The field always ends up showing the object's name: the trimmed name when accepted (e.g. "
  // a.db " becomes "a.db"), the previous one after a refusal.
  EditNomFichier->setText(FCourrier->NomBase);
}

bool TFicheEnvoiCourrierAssistance::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // The press has put the caret.
  if (AObjet == EditTelephone && AEvenement->type() == QEvent::MouseButtonRelease) PlacerCurseurTelephone();
  if (AEvenement->type() == QEvent::FocusOut) {
    // Another window coming forward (the file dialog, a message box) is not leaving the field.
    const auto raison = static_cast<QFocusEvent*>(AEvenement)->reason();
    if (AObjet == EditNomFichier && PanelFichier->isVisible() && raison != Qt::ActiveWindowFocusReason &&
        raison != Qt::PopupFocusReason)
      ValiderNomFichier();
    // The number is revalidated only after a user edit.
    if (AObjet == EditTelephone && FTelephoneModifie) ValiderTelephone();
    // The description is stored when the memo is left, one entry per line.
    if (AObjet == MemoDescription && FCourrier) FCourrier->Description = MemoDescription->toPlainText().split(u'\n');
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}

void TFicheEnvoiCourrierAssistance::Envoyer() {
  if (FCourrier == nullptr) return;
  // What is typed counts, even in the field that still has the focus.
  FCourrier->Description =
      MemoDescription->toPlainText().isEmpty() ? QStringList() : MemoDescription->toPlainText().split(u'\n');
  // An empty memo gives an empty list rather than the one empty line that split would give; the
  // telephone is taken as typed even if its field was never left.
  FCourrier->SetTelephone(EditTelephone->text());
  const bool avecFichier = PanelFichier->isVisible();
  // The typed file name replaces the object's only when the panel shows and the file is not fixed.
  if (avecFichier && !FFichierFixe) FCourrier->NomBase = EditNomFichier->text().trimmed();
  QWidget* focus = nullptr;
  QString texte = LireChaine(FicheCourrierAssistance_RS_ChampsObligatoires);
  // Each field case shares the "required field" message and differs only in which field gets the
  // focus.
  switch (FCourrier->VerificationConformiteInfos()) {
    // Without the file panel, NomFichierZip keeps whatever value it had; with it, a database that
    // is unchecked or missing leaves it empty.
    case TECIAucun:
      // The database chosen goes with the mail when its box is checked.
      if (avecFichier)
        FCourrier->NomFichierZip = FCourrier->AvecBase && TCourrierAssistance::VerificationExistenceBase(FCourrier->NomBase)
                                       ? FCourrier->NomBase
                                       : QString();
      done(mrOk);
      return;
    case TECIBase:
      if (OnMessage)
        OnMessage(LireChaine(FicheCourrierAssistance_RS_EnvoiImpossible),
                  LireChaine(FicheCourrierAssistance_RS_BaseInexistante), false);
      // A fixed file is the caller's: the form closes all the same.
      if (FFichierFixe) {
        done(mrOk);
        return;
      }
      // The file field takes the focus only when its panel shows.
      if (avecFichier) EditNomFichier->setFocus();
      return;
    case TECIDescription:
      focus = MemoDescription;
      break;
    case TECINomExpediteur:
      focus = EditNomExpediteur;
      break;
    case TECITelephone:
      focus = EditTelephone;
      break;
    case TECIEmail:
      focus = EditEmailDest;
      break;
  }
  // Reached only by the field cases; the message shows first, then the faulty field gets the
  // focus.
  if (OnMessage) OnMessage(LireChaine(FicheCourrierAssistance_RS_EnvoiImpossible), texte, false);
  if (focus) focus->setFocus();
}

bool LancerCourrierAssistanceFenetres(const TypeMessageFenetreMessagerie& AMessage) {
  TypeInterlocuteurAssistance i;
  // A new form for each call, deleted by the unique_ptr when the call returns; the skin is applied
  // only when a skin manager exists.
  i.Formulaire = [AMessage](TCourrierAssistance& ACourrier) {
    std::unique_ptr<TFicheEnvoiCourrierAssistance> fiche(
        static_cast<TFicheEnvoiCourrierAssistance*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)));
    if (const TRef<IGestionSkin> gestion = GetGestionSkin()) gestion->AppliquerSkin(fiche.get(), 1);
    fiche->OnMessage = AMessage;
    // No database is offered: the file panel stays hidden.
    fiche->PanelFichierVisible = false;
    // Bound with the defaults: file not fixed and no capture panel.
    fiche->Lier(&ACourrier);
    // True only when the form closed with OK, which Envoyer gives once the object is complete.
    return fiche->exec() == mrOk;
  };
  i.EditerParametresSmtp = [] { return EditerParametresSmtp(); };
  i.Message = [AMessage](const QString& ATexte, bool AErreur) {
    // Messages go out with an empty title, and only when a message callback was given.
    if (AMessage) AMessage(QString(), ATexte, AErreur);
  };
  i.Confirmer = [](const QString& ATexte) {
    // Only "Oui" confirms; "Non" or closing the box gives false.
    return AfficherMessageSimple(true, ATexte, QString(), GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon) == mrYes;
  };
  // A wait window with an endless gauge for the given text.
  i.Attente = [](const QString& ATexte) { return CreerFenetreAttente(ATexte, opJaugeInfinie, false); };
  return LancerCourrierAssistance(i);
}

void InstallerCaptureEcranAssistance() {
  // The clipboard is read each time the lambda is called, not when it is installed.
  DefinirLectureCaptureEcran([] { return TVmClipboard::CreateGraphicFromClipboard("PNG"); });
}
