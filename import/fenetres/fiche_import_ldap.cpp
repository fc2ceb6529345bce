/*
 * Runs an import of data from an LDAP directory. The top panel holds the connection settings:
 * address, root, login, password, anonymous access and certificate authority. The middle panel
 * picks the object classes and a filter and shows the field mapping grid with a preview, and the
 * bottom strip starts the import. Connecting creates a TSourceImportLDAP owned by the window and
 * lends it to the simulation view, so the view is cleared of it before each reset; the preview
 * then builds the working correspondence that the import uses. Settings go to and from an import
 * format file remembered per session, and TFicheImportUtilisateurOb adds the users table, its own
 * default format and a refresh of the users screen.
 */
#include "fiche_import_ldap.h"

#include "application_velmora.h"

#include "case_a_cocher.h"
#include "controles_pack.h"
#include "exceptions.h"
#include "fichiers_dialogues.h"
#include "gestion_skin.h"
#include "import_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "placement_fenetres.h"
#include "sauvegarde_format.h"
#include "selec_dialogue.h"
#include "selection_champs.h"
#include "services_interface_utilisateur.h"
#include "source_ldap.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <exception>

namespace {

// Row pitch of the connection rows and the preview header in Disposer: row k sits at 36 + k × 26,
// so the login row is at 88 and its label, 3 pixels lower, at 91.
constexpr int ImportLDAPHauteurLigne = 26;

// The password variant is chosen only when AMasque is set; the height is fixed at 20 and only the
// width varies per field.
TVmbsSkinEdit* ImportLDAPEdit(QWidget* AParent, const char* ANom, int ALargeur, bool AMasque = false) {
  TVmbsSkinEdit* edit = AMasque ? new TVmbsSkinPasswordEdit(AParent) : new TVmbsSkinEdit(AParent);
  edit->setObjectName(QString::fromLatin1(ANom));
  edit->resize(ALargeur, 20);
  return edit;
}

}  // namespace

// Hands every FicheImportLDAP string used by the window to the catalogue in one call; a string
// added to the window must also be added to this list to be declared here.
void DeclarerChainesFicheImportLDAP() {
  TCatalogueChaines::Declarer(
      {&FicheImportLDAP_RS_TitreImport, &FicheImportLDAP_RS_TitreConnexionLDAP, &FicheImportLDAP_RS_URLLDAP,
       &FicheImportLDAP_RS_RacineLDAP, &FicheImportLDAP_RS_LoginLDAP, &FicheImportLDAP_RS_PasswordLDAP,
       &FicheImportLDAP_RS_BtnConnexion, &FicheImportLDAP_RS_Type_LDAPanonyme, &FicheImportLDAP_RS_MemoriserPassword,
       &FicheImportLDAP_RS_ObjetLDAP, &FicheImportLDAP_RS_FiltreLDAP, &FicheImportLDAP_RS_BtnAppliquer,
       &FicheImportLDAP_RS_SelectionMultiple, &FicheImportLDAP_RS_ConnexionEnCours, &FicheImportLDAP_RS_RecuperationDesDonnees,
       &FicheImportLDAP_RS_SelectionPersonnalisee, &FicheImportLDAP_RS_DefinitionRubriques,
       &FicheImportLDAP_RS_AutoriteCertification, &FicheImportLDAP_RS_ChoisirAutorite, &FicheImportLDAP_RS_FichiersCertificats});
}

QString NormaliserURLLDAP(const QString& AURL) {
  if (AURL.isEmpty()) return QString();
  QString url = AURL;
  // TLS from the start: the address is used as typed.
  if (url.startsWith(QStringLiteral("LDAPS://"), Qt::CaseInsensitive)) {
    if (!url.endsWith(u'/')) url += u'/';
    return url;
  }
  if (url.startsWith(QStringLiteral("LDAP://"), Qt::CaseInsensitive)) url.remove(0, 7);
  url.prepend(QStringLiteral("LDAP://"));
  if (!url.endsWith(u'/')) url += u'/';
  return url;
}

// The user's filter is written without its outer parentheses and is joined to the class test:
// "cn=a*" gives "(&(objectclass=*)(cn=a*))", and an empty filter gives the class test alone.
QString FiltreRequeteLDAP(const QString& AFiltre) {
  if (AFiltre.isEmpty()) return QStringLiteral("(objectclass=*)");
  return QStringLiteral("(&") + QStringLiteral("(objectclass=*)") + QStringLiteral("(") + AFiltre + QStringLiteral("))");
}

// Returns an index into the class combo, whose item 0 is the multiple-selection entry and whose
// classes start at 1. Two or more chosen classes give 0, and one chosen class found at i gives i +
// 1. For example, classes [person, group] with [group] chosen give 2. A chosen class that is not
// listed gives 0, and no choice gives the first class, or 0 when none are listed.
int ClasseAfficheeLDAP(const QStringList& AClasses, const QStringList& AChoisies) {
  if (AChoisies.size() >= 2) return 0;
  if (AChoisies.size() == 1) {
    const qsizetype i = AClasses.indexOf(AChoisies.first());
    return i < 0 ? 0 : int(i) + 1;
  }
  return AClasses.isEmpty() ? 0 : 1;
}

// The subclass gives its own object name, so that its placement is stored apart.
TFicheImportLDAP::TFicheImportLDAP(QWidget* AParent) : TVmSkinFormArrondie(AParent) {
  setObjectName(QStringLiteral("FicheImportLDAP"));
}

TFicheImportLDAP::~TFicheImportLDAP() {
  // FormDestroy: the placement, then the grid before what it points at.
  Registre::SauverPlacementFenetre(this, {}, QString(), ClassePlacementImport(this));
  delete FGrille;
  FGrille = nullptr;
  // The source view is left with no pointer to the window's source while the members are
  // destroyed.
  if (FVue) FVue->ViewSource()->SetSource(nullptr);
}

// Builds the three panels, connects the handlers and then creates the views.
// DesactiverVisualisation needs the grid and the import button to exist, and Disposer needs every
// named child, so both run last.
void TFicheImportLDAP::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(FicheImportLDAP_RS_TitreImport));
  SetIdentifiantAide(QStringLiteral("MFicheImport"));
  SetConfiguration(false);
  SetMaximiser(false);
  SetFermer(true);
  SetResizeable(true);
  // Escape closes with mrOk, as the Fermer button does, so it passes through done and its offer to
  // save the format.
  OnKeyDown = [this](QKeyEvent* AEvenement) {
    if (AEvenement->key() == Qt::Key_Escape) done(mrOk);
  };
  QWidget* c = Client();
  auto* haut = new TVmbsSkinPanel(c);
  haut->setObjectName(QStringLiteral("PanelHaut"));
  CreerLabelImport(haut, "LabelTypeDonnees", LireChaine(FicheImport_RS_TypeDonnees));
  FCBChoixDonnees = new TVmbsSkinComboBox(haut);
  FCBChoixDonnees->setObjectName(QStringLiteral("CBChoixDonnees"));
  CreerLabelImport(haut, "LabelLibelleNomFormat", LireChaine(FicheImport_RS_FormatImport));
  FLabelNomFormat = CreerLabelImport(haut, "LabelNomFormat", QString(), true);
  FLabelNomFormat->setStyleSheet(QStringLiteral("color: #0000FF"));
  auto* ouvrir = CreerBoutonImport(haut, "BtnLoadFormat", LireChaine(FicheImport_RS_Ouvrir));
  auto* enregistrer = CreerBoutonImport(haut, "BtnSaveFormat", LireChaine(FicheImport_RS_Enregistrer));
  CreerLabelImport(haut, "LabelTitreConnexion", LireChaine(FicheImportLDAP_RS_TitreConnexionLDAP), true);
  CreerLabelImport(haut, "LabelURL", LireChaine(FicheImportLDAP_RS_URLLDAP));
  FEditURL = ImportLDAPEdit(haut, "EditURL", 200);
  CreerLabelImport(haut, "LabelRacine", LireChaine(FicheImportLDAP_RS_RacineLDAP));
  FEditRacine = ImportLDAPEdit(haut, "EditRacine", 200);
  CreerLabelImport(haut, "LabelLogin", LireChaine(FicheImportLDAP_RS_LoginLDAP));
  FEditLogin = ImportLDAPEdit(haut, "EditLogin", 200);
  CreerLabelImport(haut, "LabelPwd", LireChaine(FicheImportLDAP_RS_PasswordLDAP));
  FEditPwd = ImportLDAPEdit(haut, "EditPwd", 200, true);
  FCBAnonyme = CreerCaseImport<TVmSkinCheckBox>(haut, "CBAnonyme", LireChaine(FicheImportLDAP_RS_Type_LDAPanonyme));
  FCBMemoriserMdp = CreerCaseImport<TVmSkinCheckBox>(haut, "CBMemoriserMdp", LireChaine(FicheImportLDAP_RS_MemoriserPassword));
  auto* connexion = CreerBoutonImport(haut, "BtnConnexion", LireChaine(FicheImportLDAP_RS_BtnConnexion), 100);
  CreerLabelImport(haut, "LabelAutoriteCertification", LireChaine(FicheImportLDAP_RS_AutoriteCertification));
  FEditAutorite = ImportLDAPEdit(haut, "EditAutoriteCertification", 502);
  auto* autorite = CreerBoutonImport(haut, "BtnAutoriteCertification", QStringLiteral("..."), 24);

  FPanelVisualisation = new TVmbsSkinPanel(c);
  FPanelVisualisation->setObjectName(QStringLiteral("PanelVisualisation"));
  auto* hautVisu = new QWidget(FPanelVisualisation);
  hautVisu->setObjectName(QStringLiteral("PanelHautVisualisation"));
  CreerLabelImport(hautVisu, "LabelTitreVisualisation", LireChaine(FicheImportLDAP_RS_DefinitionRubriques), true);
  CreerLabelImport(hautVisu, "LabelObjet", LireChaine(FicheImportLDAP_RS_ObjetLDAP));
  FCBObjectClass = new TVmbsSkinComboBox(hautVisu);
  FCBObjectClass->setObjectName(QStringLiteral("CBObjectClass"));
  FCBObjectClass->resize(160, 22);
  CreerLabelImport(hautVisu, "LabelFiltre", LireChaine(FicheImportLDAP_RS_FiltreLDAP));
  FEditFiltre = ImportLDAPEdit(hautVisu, "EditFiltre", 180);
  auto* appliquer = CreerBoutonImport(hautVisu, "BtnApply", LireChaine(FicheImportLDAP_RS_BtnAppliquer));
  FCBToutVisualiser = CreerCaseImport<TVmSkinCheckBox>(hautVisu, "CBToutVisualiser", LireChaine(FicheImport_RS_ToutVisualiser));
  FPanelFondVisualisation = new QWidget(FPanelVisualisation);
  FPanelFondVisualisation->setObjectName(QStringLiteral("PanelFondVisualisation"));

  auto* boutons = new TVmbsSkinPanel(c);
  boutons->setObjectName(QStringLiteral("PanelBoutons"));
  FCheckBoxFermerImport = CreerCaseImport<TVmSkinCheckBox>(boutons, "CheckBoxFermerImport", LireChaine(FicheImport_RS_FermerApresImport));
  auto* fermer = CreerBoutonImport(boutons, "BtnFermer", LireChaine(FicheImport_RS_Fermer));
  fermer->SetCancel(true);
  fermer->SetModalResult(mrOk);
  FBtnImporter = CreerBoutonImport(boutons, "BtnImporter", LireChaine(FicheImport_RS_Importer));
  CreerPoigneeRetaillage(c);

  connect(FCBChoixDonnees, &QComboBox::activated, this, [this] { CBChoixDonneesChange(); });
  connect(FCBObjectClass, &QComboBox::activated, this, [this] { CBObjectClassChange(); });
  connect(connexion, &QPushButton::clicked, this, [this] { BtnConnexionClick(); });
  connect(autorite, &QPushButton::clicked, this, [this] { BtnAutoriteCertificationClick(); });
  // Among the text fields, only the authority field marks the format as modified while typing; the
  // others are read when the source is created or the format is saved.
  connect(FEditAutorite, &QLineEdit::textEdited, this, [this] { SetFormatModifie(true); });
  connect(appliquer, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(FCBAnonyme, &TVmCustomCBRB::Clicked, this, [this] { CBAnonymeClick(); });
  connect(FCBMemoriserMdp, &TVmCustomCBRB::Clicked, this, [this] { CBMemoriserMdpClick(); });
  connect(FCBToutVisualiser, &TVmCustomCBRB::Clicked, this, [this] { CBToutVisualiserClick(); });
  connect(FCheckBoxFermerImport, &TVmCustomCBRB::Clicked, this, [this] { CheckBoxFermerImportClick(); });
  connect(FBtnImporter, &QPushButton::clicked, this, [this] { BtnImporterClick(); });
  connect(enregistrer, &QPushButton::clicked, this, [this] { BtnSaveFormatClick(); });
  connect(ouvrir, &QPushButton::clicked, this, [this] { BtnLoadFormatClick(); });
  connect(fermer, &QPushButton::clicked, this, [this] { done(mrOk); });

  // CreerVueBase is virtual and is called here, once the object is built, so that the subclass's
  // override runs and fills the data type combo.
  CreerVueBase();
  FVue = std::make_unique<TViewImportSimulationLDAP>();
  FReference = std::make_unique<TCorrespondanceImport>(false);
  FFormat = std::make_unique<TImportExportSauvegardeFormat>();
  FGrille = CreerFrame<TFrameImportSelectionChamps>(FPanelFondVisualisation);
  FGrille->PlacerDans(FPanelFondVisualisation);
  FGrille->SetSurChangement([this] { SurModificationCorrespondance(); });
  FGrille->ActiverSelectionColonnes();
  // The preview panel and the import button stay off until a connection succeeds.
  DesactiverVisualisation();
  const QRect client = RectangleClient();
  // Width minus client width is the frame, so the client area becomes 792 × 510.
  resize(width() - client.width() + 792, height() - client.height() + 510);
  Disposer();
}

// Resize events can come before Initialiser has built the widgets, hence the early return.
// Children are found by the object names set in Initialiser, so a name must change in both places
// together.
void TFicheImportLDAP::Disposer() {
  if (FPanelVisualisation == nullptr) return;
  const QSize c = Client()->size();
  auto* haut = Client()->findChild<QWidget*>(QStringLiteral("PanelHaut"), Qt::FindDirectChildrenOnly);
  const auto place = [haut](const char* ANom, int x, int y) {
    QWidget* w = haut->findChild<QWidget*>(QString::fromLatin1(ANom));
    w->move(x, y);
    return w;
  };
  QWidget* label = place("LabelTypeDonnees", 8, 8);
  FCBChoixDonnees->setGeometry(label->x() + label->width() + 5, 4, 150, 22);
  label = place("LabelLibelleNomFormat", FCBChoixDonnees->x() + FCBChoixDonnees->width() + 30, 8);
  FLabelNomFormat->adjustSize();
  FLabelNomFormat->move(label->x() + label->width() + 5, 8);
  // Right-aligned: with a client width of 792, the save button sits at x 704 and the load button
  // 85 pixels to its left, at 619.
  QWidget* enregistrer = place("BtnSaveFormat", c.width() - 88, 4);
  place("BtnLoadFormat", enregistrer->x() - 85, 4);
  const int y0 = 36;
  place("LabelTitreConnexion", 8, y0);
  // There are two label/field columns; labels are placed 3 pixels lower than their fields so that
  // the text lines up.
  const int colLabels = 16, colEdits = 150, col2Labels = 380, col2Edits = 480;
  place("LabelURL", colLabels, y0 + ImportLDAPHauteurLigne + 3);
  FEditURL->move(colEdits, y0 + ImportLDAPHauteurLigne);
  place("LabelRacine", col2Labels, y0 + ImportLDAPHauteurLigne + 3);
  FEditRacine->move(col2Edits, y0 + ImportLDAPHauteurLigne);
  place("LabelLogin", colLabels, y0 + 2 * ImportLDAPHauteurLigne + 3);
  FEditLogin->move(colEdits, y0 + 2 * ImportLDAPHauteurLigne);
  place("LabelPwd", col2Labels, y0 + 2 * ImportLDAPHauteurLigne + 3);
  FEditPwd->move(col2Edits, y0 + 2 * ImportLDAPHauteurLigne);
  FCBAnonyme->move(colEdits, y0 + 3 * ImportLDAPHauteurLigne + 3);
  FCBMemoriserMdp->move(col2Edits, y0 + 3 * ImportLDAPHauteurLigne + 3);
  place("BtnConnexion", c.width() - 108, y0 + 3 * ImportLDAPHauteurLigne);
  place("LabelAutoriteCertification", colLabels, y0 + 4 * ImportLDAPHauteurLigne + 3);
  FEditAutorite->move(colEdits, y0 + 4 * ImportLDAPHauteurLigne);
  place("BtnAutoriteCertification", FEditAutorite->x() + FEditAutorite->width() + 4, y0 + 4 * ImportLDAPHauteurLigne - 1);
  // Top panel height: 36 + 5 × 26 + 6 = 172.
  haut->setGeometry(0, 0, c.width(), y0 + 5 * ImportLDAPHauteurLigne + 6);

  auto* boutons = Client()->findChild<QWidget*>(QStringLiteral("PanelBoutons"), Qt::FindDirectChildrenOnly);
  // The button strip takes the bottom 36 pixels: with a client height of 510 it starts at y 474.
  boutons->setGeometry(0, c.height() - 36, c.width(), 36);
  FCheckBoxFermerImport->move(8, 10);
  FBtnImporter->move(c.width() - FBtnImporter->width() - 24, 6);
  boutons->findChild<QWidget*>(QStringLiteral("BtnFermer"))->move(FBtnImporter->x() - 88, 6);
  auto* grip = Client()->findChild<QWidget*>(QStringLiteral("ImageResizeBox"), Qt::FindDirectChildrenOnly);
  grip->move(c.width() - grip->width(), c.height() - grip->height());

  // The preview panel fills the gap between the two strips, 474 − 172 = 302 pixels in the example,
  // and never goes below 0 on a very short window.
  FPanelVisualisation->setGeometry(0, haut->height(), c.width(), std::max(0, boutons->y() - haut->height()));
  auto* hautVisu = FPanelVisualisation->findChild<QWidget*>(QStringLiteral("PanelHautVisualisation"));
  hautVisu->setGeometry(0, 0, c.width(), 2 * ImportLDAPHauteurLigne + 4);
  hautVisu->findChild<QWidget*>(QStringLiteral("LabelTitreVisualisation"))->move(8, 4);
  QWidget* objet = hautVisu->findChild<QWidget*>(QStringLiteral("LabelObjet"));
  objet->move(16, ImportLDAPHauteurLigne + 7);
  FCBObjectClass->move(objet->x() + objet->width() + 5, ImportLDAPHauteurLigne + 3);
  QWidget* filtre = hautVisu->findChild<QWidget*>(QStringLiteral("LabelFiltre"));
  // The filter label only moves right: it keeps its x unless the class combo would reach it.
  filtre->move(std::max(filtre->x(), FCBObjectClass->x() + FCBObjectClass->width() + 5), ImportLDAPHauteurLigne + 7);
  FEditFiltre->move(filtre->x() + filtre->width() + 5, ImportLDAPHauteurLigne + 4);
  QWidget* appliquer = hautVisu->findChild<QWidget*>(QStringLiteral("BtnApply"));
  appliquer->move(FEditFiltre->x() + FEditFiltre->width() + 5, ImportLDAPHauteurLigne + 3);
  FCBToutVisualiser->move(std::max(FCBToutVisualiser->x(), appliquer->x() + appliquer->width() + 5), ImportLDAPHauteurLigne + 7);
  // The grid is inset 8 pixels on each side; its height is the panel minus the 56-pixel header
  // minus 2, which is 302 − 56 − 2 = 244 in the example.
  FPanelFondVisualisation->setGeometry(8, hautVisu->height(), c.width() - 16,
                                       std::max(0, FPanelVisualisation->height() - hautVisu->height() - 2));
  // The smallest size keeps the data type and the format row whole, and 100 pixels of grid.
  const int largeurHaut = FLabelNomFormat->x() + FLabelNomFormat->width() + 10 + 85 + 88;
  const QRect client = RectangleClient();
  // The minimum width keeps the format name plus the two format buttons (85 + 88) with margins.
  // The minimum client height is 36 + 172 + 56 + 100 = 364.
  setMinimumSize(largeurHaut + (width() - client.width()) + 25,
                 boutons->height() + haut->height() + hautVisu->height() + 100 + (height() - client.height()));
}

void TFicheImportLDAP::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

// Items follow the table positions of the base view, so a combo index can be passed as a table
// position to ChoisirTable.
void TFicheImportLDAP::RemplirTypesDonnees() {
  FCBChoixDonnees->clear();
  for (int i = 0; i < FVueBase->GetNombreTables(); ++i) FCBChoixDonnees->addItem(FVueBase->GetLibelleTableParPosition(i));
  FCBChoixDonnees->setCurrentIndex(0);
}

// Keeps all but the last three characters of the default path; showEvent appends "xml", so a
// default ending in a three-letter extension comes back with xml in its place.
QString TFicheImportLDAP::CheminFormatParDefaut() {
  const QString chemin = ::CheminFormatParDefaut(NomFormatImportLDAPParDefaut);
  return chemin.left(chemin.size() - 3);
}

// Virtual, so that each window remembers its own last format in the session.
QString TFicheImportLDAP::NomValeurSessionFormat() { return SessionFormatImportLDAP; }

// Disables the window around a task run under a wait window. The exception is held so that the
// enabled state is put back before it is rethrown. The earlier state is restored rather than
// forced on, so a window that was already disabled stays disabled.
void TFicheImportLDAP::ExecuterAvecAttenteBloquee(const QString& ATexte, const std::function<void()>& ATache) {
  const bool actif = isEnabled();
  setEnabled(false);
  std::exception_ptr erreur;
  try {
    ExecuterAvecAttente(ATexte, ATache);
  } catch (...) {
    erreur = std::current_exception();
  }
  // The clicks and keys that came while the directory was waited for reach a disabled window.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  setEnabled(actif);
  if (erreur) std::rethrow_exception(erreur);
}

// Same as above without a wait window, for the import, which opens its own TAttenteImport.
void TFicheImportLDAP::ExecuterBloquee(const std::function<void()>& ATache) {
  const bool actif = isEnabled();
  setEnabled(false);
  std::exception_ptr erreur;
  try {
    ATache();
  } catch (...) {
    erreur = std::current_exception();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  setEnabled(actif);
  if (erreur) std::rethrow_exception(erreur);
}

// Runs only on the first show. FResultatFermeture is reset there so that done prompts once.
void TFicheImportLDAP::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  if (!FPremierAffichage) return;
  FPremierAffichage = false;
  FResultatFermeture = 0;
  // Else the middle of the main window (or of the screen).
  Registre::RestaurerPlacementFenetre(this, 6, {}, QString(), ClassePlacementImport(this));
  // The table is chosen before the format is read, so the parameters read apply to the active
  // table.
  ChoisirTable(PositionTableInitiale());
  FFichierFormat = Registre::LireValeurSession(NomValeurSessionFormat());
  // When the session holds no format, the default path with "xml" appended is used.
  if (FFichierFormat.isEmpty()) FFichierFormat = CheminFormatParDefaut() + QStringLiteral("xml");
  FLabelNomFormat->setText(NomCourtFormat(FFichierFormat));
  FLabelNomFormat->adjustSize();
  FFormat->LireLesParametresDImport(FFichierFormat, FVueBase.get(), FVue.get(), FReference.get(), true);
  AfficherOptionsConnexion();
  // Cleared last, because choosing the table above set the flag.
  FFormatModifie = false;
}

// Position -1 keeps the active table and only brings the combo back in line with it.
void TFicheImportLDAP::ChoisirTable(int APosition) {
  if (APosition != -1) FVueBase->SetTableActive(APosition);
  FCBChoixDonnees->setCurrentIndex(FVueBase->PositionCourante());
  SetFormatModifie(true);
}

// Copies the view's stored connection into the controls. It drops any current source, detaching it
// from the view first because the view holds only a pointer to it, and clears the grid. After
// loading a format, the user must therefore connect again.
void TFicheImportLDAP::AfficherOptionsConnexion() {
  if (FVue->ViewSource()->Source() == FSource.get()) FVue->ViewSource()->SetSource(nullptr);
  FGrille->Effacer();
  FSource.reset();
  TViewSourceImportLDAP* s = FVue->ViewSourceLDAP();
  // -1 is the row count that ActualiserVisualisation sets when everything is previewed.
  FCBToutVisualiser->SetCheckedSansClic(s->NombreLignesASimuler() == -1);
  FCheckBoxFermerImport->SetCheckedSansClic(FVue->OptionsFormat()->FermerApresAction());
  FEditURL->setText(s->FURLServeur);
  FEditRacine->setText(s->FRacine);
  FEditLogin->setText(s->FLogin);
  FEditPwd->setText(s->FPwd);
  FEditAutorite->setText(s->FAutoriteCertification);
  FCBAnonyme->SetCheckedSansClic(s->FAnonyme);
  FEditLogin->setEnabled(!s->FAnonyme);
  FEditPwd->setEnabled(!s->FAnonyme);
  FCBMemoriserMdp->setEnabled(!s->FAnonyme);
  FCBMemoriserMdp->SetCheckedSansClic(s->FMemoPwd);
  DesactiverVisualisation();
}

void TFicheImportLDAP::ActiverVisualisation() {
  FPanelVisualisation->setEnabled(true);
  // The import button needs a connected source even when the panel is on.
  FBtnImporter->setEnabled(FSource != nullptr);
}

void TFicheImportLDAP::DesactiverVisualisation() {
  FGrille->Effacer();
  FPanelVisualisation->setEnabled(false);
  FBtnImporter->setEnabled(false);
}

// Writes the normalized address back into the field so that the user sees what is used, both on
// connecting and on saving.
QString TFicheImportLDAP::NormaliserURL() {
  const QString url = NormaliserURLLDAP(FEditURL->text());
  FEditURL->setText(url);
  return url;
}

// The old source is detached from the view before it is freed, so the view never points at a freed
// source; the new one is built from the fields as they are now.
void TFicheImportLDAP::CreerSourceLDAP() {
  if (FVue->ViewSource()->Source() == FSource.get()) FVue->ViewSource()->SetSource(nullptr);
  FSource.reset();
  FSource = std::make_unique<TSourceImportLDAP>(FEditLogin->text(), FEditPwd->text(), NormaliserURL(), FEditRacine->text(),
                                                FiltreRequete());
  FSource->SetConnexionAnonyme(FCBAnonyme->Checked());
  FSource->SetFichierCA(FEditAutorite->text().trimmed());
}

// Only attaches the source to the view once the listing has succeeded. On an Exception it shows
// the message and returns to the disconnected state without rethrowing, so in BtnConnexionClick
// the next two steps find no source and return at once. Other exception types propagate.
void TFicheImportLDAP::ConnecterLDAP() {
  try {
    CreerSourceLDAP();
    FClasses.clear();
    FSource->ListerObjectClasses(FClasses);
    FCBObjectClass->clear();
    // Item 0 is the multiple-selection entry, matching the offset that ClasseAfficheeLDAP uses.
    FCBObjectClass->addItem(LireChaine(FicheImportLDAP_RS_SelectionMultiple));
    FCBObjectClass->addItems(FClasses);
    SelectionnerClasseAffichee();
    FSource->SetFiltre(FiltreRequete());
    // The next preview rebuilds the field list for the classes then chosen.
    FReLister = true;
    ActiverVisualisation();
    FVue->ViewSource()->SetSource(FSource.get());
  } catch (const Exception& e) {
    AfficherMessageSimple(true, QString(), e.Message(), GMS_Confirmation, GMS_BoutonFermer);
    FVue->ViewSource()->SetSource(nullptr);
    FSource.reset();
    DesactiverVisualisation();
  }
}

void TFicheImportLDAP::SelectionnerClasseAffichee() {
  // The combo is empty before any connection.
  if (FCBObjectClass->count() == 0) return;
  FCBObjectClass->setCurrentIndex(ClasseAfficheeLDAP(FClasses, FClassesChoisies));
}

// Takes the classes and filter stored in the view, normally from the format, as the current
// choice. It rebuilds the field list and the correspondence for them and lays the format's
// correspondence over them. With no source it does nothing.
void TFicheImportLDAP::LireChampsLDAP() {
  if (!FSource) return;
  FClassesChoisies = FVue->ViewSourceLDAP()->FObjet;
  SelectionnerClasseAffichee();
  FEditFiltre->setText(FVue->ViewSourceLDAP()->FFiltre);
  FFiltreUtilisateur = FEditFiltre->text();
  FSource->SetFiltre(FiltreRequete());
  FSource->InitialiserListeChamps(FClassesChoisies);
  FSource->InitialiserCorrespondance(FReference);
  FReference->SetAutoCorrection(false);
  FFormat->LireLaCorrespondance(FVueBase.get(), FVue.get(), FReference.get());
  // The list was just built, so the next preview does not list again.
  FReLister = false;
}

// Previews 10 rows, or all rows (-1) when the box is ticked, and builds a fresh working
// correspondence each time. With no source field, the grid is cleared and the import button is
// turned off. On a grid failure it does the same and rethrows; otherwise importing needs at least
// one associated field.
void TFicheImportLDAP::ActualiserVisualisation() {
  if (!FSource) return;
  FSource->SetNombreLignes(FCBToutVisualiser->Checked() ? -1 : 10);
  FSource->SetEnApercu(true);
  auto travail = std::make_unique<TCorrespondanceImport>(true);
  if (FReLister) {
    FSource->InitialiserListeChamps(FClassesChoisies);
    FReLister = false;
  }
  if (FSource->TousLesChampsSource().empty()) {
    FGrille->Effacer();
    FBtnImporter->setEnabled(false);
    return;
  }
  // The cast yields null when the table is not a TImport, and the grid receives that null as it
  // is.
  auto* import = dynamic_cast<TImport*>(FVueBase->Table());
  // The grid may still hold the previous correspondence when the new preview fails: both stay
  // alive until the next preview.
  FTravailPrecedent = std::move(FTravail);
  FTravail = std::move(travail);
  try {
    FGrille->InitialiserSourceAvecSelection(FVue.get(), FVueBase->ViewTable(), FSource.get(), import, FTravail.get(),
                                            FReference.get());
  } catch (...) {
    FGrille->Effacer();
    FBtnImporter->setEnabled(false);
    throw;
  }
  FBtnImporter->setEnabled(FReference->NbChampsAssocies() > 0);
}

void TFicheImportLDAP::AppliquerFiltre() {
  // The typed text is stored before the query filter is rebuilt from it.
  FFiltreUtilisateur = FEditFiltre->text();
  if (FSource) FSource->SetFiltre(FiltreRequete());
  ActualiserVisualisation();
}

// Opens a multiple-choice list anchored at the combo's bottom-right corner, with the current
// classes ticked. For example, classes [a, b, c] with [c] chosen start with {2} ticked, and
// ticking 0 and 2 gives [a, c]. A cancel or an empty choice returns false and keeps the earlier
// classes.
bool TFicheImportLDAP::ChoisirClasses() {
  const QRect ancre(FCBObjectClass->mapToGlobal(QPoint(FCBObjectClass->width(), FCBObjectClass->height())), QSize(10, 20));
  const std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(LireChaine(FicheImportLDAP_RS_SelectionPersonnalisee), ancre));
  TContenuSelecStrings contenu(&FClasses);
  TypeEnsembleInteger initiale;
  for (const QString& classe : FClassesChoisies)
    if (const qsizetype p = FClasses.indexOf(classe); p >= 0) initiale.Add(int32_t(p));
  int resultat = 0;
  const TypeEnsembleInteger positions =
      dialogue->ChoisirAvecResultat(&contenu, int(FClasses.size()), olsCoches | olsMultiSelection, msModal, resultat, initiale);
  if (resultat != mrOk) return false;
  QStringList choisies;
  for (const int32_t p : positions.GetItems())
    if (p >= 0 && p < FClasses.size()) choisies << FClasses[p];
  if (choisies.isEmpty()) return false;
  FClassesChoisies = choisies;
  return true;
}

// Called by the grid on each change of mapping.
void TFicheImportLDAP::SurModificationCorrespondance() {
  FBtnImporter->setEnabled(FReference->NbChampsAssocies() > 0);
  SetFormatModifie(true);
}

// ---- handlers

void TFicheImportLDAP::BtnConnexionClick() {
  // Connecting, then reading the fields, each under its own wait window, then previewing. Any
  // error that gets out is shown here.
  try {
    ExecuterAvecAttenteBloquee(LireChaine(FicheImportLDAP_RS_ConnexionEnCours), [this] { ConnecterLDAP(); });
    ExecuterAvecAttenteBloquee(LireChaine(FicheImportLDAP_RS_RecuperationDesDonnees), [this] { LireChampsLDAP(); });
    ActualiserVisualisation();
  } catch (...) {
    AfficherErreurImport(std::current_exception());
  }
}

void TFicheImportLDAP::CBChoixDonneesChange() {
  try {
    // The format is read again for the new table before the fields are read, so its correspondence
    // applies to that table.
    ChoisirTable(FCBChoixDonnees->currentIndex());
    FFormat->LireLesParametresDImport(FFichierFormat, FVueBase.get(), FVue.get(), FReference.get(), true);
    ExecuterAvecAttenteBloquee(LireChaine(FicheImportLDAP_RS_RecuperationDesDonnees), [this] { LireChampsLDAP(); });
    SetFormatModifie(true);
    ActualiserVisualisation();
  } catch (...) {
    AfficherErreurImport(std::current_exception());
  }
}

void TFicheImportLDAP::CBObjectClassChange() {
  // Set even when the choice is cancelled, so the next preview lists the fields again.
  FReLister = true;
  bool choisi = false;
  // Index 0 opens the multiple-choice list, a class index selects that class alone, and -1 does
  // nothing.
  const int position = FCBObjectClass->currentIndex();
  if (position > 0) {
    if (!FCBObjectClass->currentText().isEmpty()) {
      FClassesChoisies = QStringList{FCBObjectClass->currentText()};
      choisi = true;
    }
  } else if (position == 0) {
    choisi = ChoisirClasses();
  }
  if (!choisi) {
    // On a cancel, the combo goes back to showing the current choice.
    SelectionnerClasseAffichee();
    return;
  }
  SelectionnerClasseAffichee();
  try {
    ExecuterAvecAttenteBloquee(LireChaine(FicheImportLDAP_RS_RecuperationDesDonnees), [this] { AppliquerFiltre(); });
  } catch (...) {
    AfficherErreurImport(std::current_exception());
  }
  SetFormatModifie(true);
}

void TFicheImportLDAP::BtnApplyClick() {
  try {
    ExecuterAvecAttenteBloquee(LireChaine(FicheImportLDAP_RS_RecuperationDesDonnees), [this] { AppliquerFiltre(); });
  } catch (...) {
    AfficherErreurImport(std::current_exception());
  }
  SetFormatModifie(true);
}

void TFicheImportLDAP::CBAnonymeClick() {
  const bool anonyme = FCBAnonyme->Checked();
  FEditLogin->setEnabled(!anonyme);
  FEditPwd->setEnabled(!anonyme);
  FCBMemoriserMdp->setEnabled(!anonyme);
  // Stored in the view, so that it is written with the format; the login and password are kept,
  // only disabled.
  FVue->ViewSourceLDAP()->FAnonyme = anonyme;
  SetFormatModifie(true);
}

void TFicheImportLDAP::CBMemoriserMdpClick() {
  FVue->ViewSourceLDAP()->FMemoPwd = FCBMemoriserMdp->Checked();
  SetFormatModifie(true);
}

void TFicheImportLDAP::CBToutVisualiserClick() {
  SetFormatModifie(true);
  try {
    ExecuterAvecAttenteBloquee(LireChaine(FicheImportLDAP_RS_RecuperationDesDonnees), [this] { ActualiserVisualisation(); });
  } catch (...) {
    AfficherErreurImport(std::current_exception());
  }
}

void TFicheImportLDAP::CheckBoxFermerImportClick() {
  FVue->OptionsFormat()->SetFermerApresAction(FCheckBoxFermerImport->Checked());
  SetFormatModifie(true);
}

// Needs a table that reports, a source and a working correspondence, which exists only after a
// preview. While the wait window lives, the source reports its progress to it. A failure is
// journaled with the name of the entry read, but only when at least one entry was read. The
// message is kept in FArretEchec for BtnImporterClick, and the exception is rethrown.
bool TFicheImportLDAP::LancerImportEtRapport() {
  auto* import = dynamic_cast<TImportAvecRapport*>(FVueBase->Table());
  if (import == nullptr || !FSource || !FTravail) return false;
  {
    // The wait window: the directory's search, then the count of the entries taken.
    const TAttenteImport attente(LireChaine(FicheImportLDAP_RS_RecuperationDesDonnees));
    // The progress pointer is cleared on both paths before the wait window leaves the block.
    FSource->SetProgression(attente.Progression());
    import->SetNomSource(FVue->ViewSourceLDAP()->FURLServeur);
    try {
      // The entries not taken are counted and named by the import itself.
      import->LancerImport(*FSource, *FTravail, TypeHandlerImportExport());
    } catch (...) {
      FSource->SetProgression(nullptr);
      FArretEchec = JournaliserImportEnEchec(*import, FVue->ViewSourceLDAP()->FURLServeur,
                                             import->NbTuplesLus() > 0 ? FSource->DesignationEntreeLue() : QString(),
                                             std::current_exception());
      throw;
    }
    FSource->SetProgression(nullptr);
  }
  // Interrupted: only the journal records it and false is returned, so no report is shown.
  if (import->Interrompu()) {
    // The program stops: the journal says where, no report waits for an answer.
    JournaliserImportInterrompu(*import, *FSource, FVue->ViewSourceLDAP()->FURLServeur);
    return false;
  }
  QString rapport = import->RecupererRapportFinal();
  // Notes in the report when the directory returned a truncated result.
  if (FSource->ResultatTronque()) rapport += QStringLiteral("\r\n\r\n") + LireChaine(ImportLDAP_RS_ResultatTronque);
  AfficherRapportImport(rapport, LireChaine(FicheImport_RS_RapportImport));
  return true;
}

// With "close after import" ticked, saving is offered before the run and the flag is cleared, so
// that the closing done does not ask again. The preview settings are replaced for the run, and
// auto-correction is off during the run and back on after it. ApresImport runs even when the
// import was not allowed.
void TFicheImportLDAP::BtnImporterClick() {
  const bool fermer = FCheckBoxFermerImport->Checked();
  if (fermer) {
    ProposerEnregistrementFormat();
    SetFormatModifie(false);
  }
  bool resultat = false;
  if (ImportAutorise() && FSource) {
    FSource->SetNombreLignes(0);
    FSource->SetEnApercu(false);
    if (FTravail) FTravail->SetAutoCorrection(false);
    std::exception_ptr erreur;
    FArretEchec.clear();
    try {
      ExecuterBloquee([&] { resultat = LancerImportEtRapport(); });
    } catch (...) {
      erreur = std::current_exception();
      resultat = false;
    }
    if (FTravail) FTravail->SetAutoCorrection(true);
    // Every failure is shown, those of the import framework too, and the run counts as failed
    // (unless the program stops: its base could not be written, and nobody is asked anything).
    if (erreur && !TApplicationPlateforme::Terminated())
      AfficherErreurImport(erreur, LireChaine(FicheImport_RS_RapportImport), FArretEchec);
  }
  // Once, after the whole run: the screen is not refreshed per entry.
  ApresImport();
  auto* import = dynamic_cast<TImport*>(FVueBase->Table());
  // Interrupted or terminating: done(mrCancel) records mrCancel, which makes
  // ProposerEnregistrementFormat return without asking.
  if ((import != nullptr && import->Interrompu()) || TApplicationPlateforme::Terminated()) {
    done(mrCancel);
    return;
  }
  ApresImportResultat(resultat);
  if (fermer) done(mrOk);
}

// Copies the controls into the view and writes the working correspondence when a preview built
// one, else the reference. When writing fails, nothing else changes. On success, the reference is
// read back from what was just written, and the label, the path and the session value follow the
// new name.
bool TFicheImportLDAP::EnregistrerFormatSous(const QString& ANom) {
  TViewSourceImportLDAP* s = FVue->ViewSourceLDAP();
  s->FURLServeur = NormaliserURL();
  s->FRacine = FEditRacine->text();
  s->FLogin = FEditLogin->text();
  s->FPwd = FEditPwd->text();
  s->FAutoriteCertification = FEditAutorite->text().trimmed();
  s->FObjet = FClassesChoisies;
  s->FFiltre = FEditFiltre->text();
  TCorrespondanceImport* corresp = FTravail ? FTravail.get() : FReference.get();
  if (!FFormat->EcrireLesParametresDImport(ANom, FVueBase.get(), FVue.get(), corresp)) return false;
  FFormat->LireLaCorrespondance(FVueBase.get(), FVue.get(), FReference.get());
  FLabelNomFormat->setText(NomCourtFormat(ANom));
  FLabelNomFormat->adjustSize();
  FFichierFormat = ANom;
  Registre::EcrireValeurSession(NomValeurSessionFormat(), ANom);
  SetFormatModifie(false);
  return true;
}

void TFicheImportLDAP::BtnSaveFormatClick() {
  QString nom = FFichierFormat;
  // The dialog starts on the current format; a cancel leaves everything unchanged.
  if (!ChoisirFormatAEnregistrer(this, nom, FFichierFormat)) return;
  EnregistrerFormatSous(nom);
}

// The dialog opens in the folder of the current entry, or in the entry itself when it is a folder,
// with no name: "/etc/ssl/ca.pem" opens in "/etc/ssl". Only an existing file is accepted, with pem
// as the default extension.
void TFicheImportLDAP::BtnAutoriteCertificationClick() {
  QString nom = FEditAutorite->text().trimmed();
  const QFileInfo actuel(nom);
  const QString dossier = nom.isEmpty() ? QString() : (actuel.isDir() ? actuel.absoluteFilePath() : actuel.absolutePath());
  if (actuel.isDir()) nom.clear();
  if (!TVmDialogueFichiers::ChoisirFichier(nom, LireChaine(FicheImportLDAP_RS_FichiersCertificats), this,
                                           ofHideReadOnly | ofPathMustExist | ofFileMustExist, QString(),
                                           LireChaine(FicheImportLDAP_RS_ChoisirAutorite), dossier, QStringLiteral("pem")))
    return;
  FEditAutorite->setText(nom);
  SetFormatModifie(true);
}

void TFicheImportLDAP::BtnLoadFormatClick() {
  QString nom = FFichierFormat;
  if (!ChoisirFormatAOuvrir(this, nom)) return;
  FLabelNomFormat->setText(NomCourtFormat(nom));
  FLabelNomFormat->adjustSize();
  FFormat->LireLesParametresDImport(nom, FVueBase.get(), FVue.get(), FReference.get(), false);
  FFichierFormat = nom;
  Registre::EcrireValeurSession(NomValeurSessionFormat(), nom);
  SetFormatModifie(false);
  // Loading drops the connection, so the user reconnects with the loaded settings.
  AfficherOptionsConnexion();
}

void TFicheImportLDAP::ProposerEnregistrementFormat() {
  // Asks only when the window was not cancelled, the format was modified and the subclass
  // confirms.
  if (FResultatFermeture != mrCancel && FFormatModifie && ConfirmerEnregistrementFormat()) BtnSaveFormatClick();
}

// Goes through done with mrCancel, so no save is offered.
void TFicheImportLDAP::reject() { done(mrCancel); }

void TFicheImportLDAP::done(int AResultat) {
  // The first closing while visible records the result and offers to save. FResultatFermeture is
  // reset only on the first show, so later calls, or calls on a hidden window, only close.
  if (FResultatFermeture != 0 || !isVisible()) {
    TVmSkinFormArrondie::done(AResultat);
    return;
  }
  FResultatFermeture = AResultat;
  ProposerEnregistrementFormat();  // FormHide
  TVmSkinFormArrondie::done(AResultat);
}

// ---- the product's window

TFicheImportUtilisateurOb::TFicheImportUtilisateurOb(QWidget* AParent) : TFicheImportLDAP(AParent) {
  // Its placement is remembered apart from the generic window's.
  setObjectName(QStringLiteral("FicheImportUtilisateurOb"));
}

// Called from Initialiser: the users base view, and the data type combo filled from its tables.
void TFicheImportUtilisateurOb::CreerVueBase() {
  FVueBase = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  RemplirTypesDonnees();
}

// True only for a Yes answer.
bool TFicheImportUtilisateurOb::ConfirmerEnregistrementFormat() {
  return AfficherMessageSimple(true, LireChaine(FicheImport_RS_EnregistrerAvantDeQuitter), QString(), GMS_Confirmation,
                               GMS_BoutonOui | GMS_BoutonNon) == mrYes;
}

// One refresh per run, when a screen was given.
void TFicheImportUtilisateurOb::ApresImport() {
  if (FEcran != nullptr) FEcran->Actualiser();
}

// Same trimming as the base window, applied to the users' default LDAP format.
QString TFicheImportUtilisateurOb::CheminFormatParDefaut() {
  const QString chemin = ::CheminFormatParDefaut(NomFormatImportUtilisateurLDAPParDefaut);
  return chemin.left(chemin.size() - 3);
}

QString TFicheImportUtilisateurOb::NomValeurSessionFormat() { return SessionFormatImportUtilisateur; }

// Does nothing when CreerFicheImport gives no window. The screen is set before the run so that
// ApresImport can refresh it, and the unique_ptr frees the window once ExecuterFicheImport
// returns.
void OuvrirImportUtilisateurs(IActualisable* AEcran) {
  const std::unique_ptr<TFicheImportUtilisateurOb> fiche = CreerFicheImport<TFicheImportUtilisateurOb>();
  if (!fiche) return;
  fiche->SetEcran(AEcran);
  ExecuterFicheImport(fiche.get());
}
