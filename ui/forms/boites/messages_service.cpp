#include "messages_service.h"

#include "application_graphique.h"
#include "gestion_skin.h"
#include "images.h"
#include "journal_evenements.h"
#include "messages.h"
#include "messages_cases.h"
#include "regles_message_simple.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

// The frame a caller's control is embedded in: the control fills it.
class TMessagesCadreHote : public TVmCustomFrame {
 public:
  using TVmCustomFrame::TVmCustomFrame;

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override {
    TVmCustomFrame::resizeEvent(AEvenement);
    for (QObject* enfant : children())
      if (auto* w = qobject_cast<QWidget*>(enfant)) w->setGeometry(rect());
  }
};

// The caller's own answer for a box nobody sees, when it named one (AfficherMessageSimple keeps it
// for the length of the request): a named answer is the same whatever the buttons.
std::optional<int32_t> MessagesReponseDemandee() {
  const int32_t annuler = ReponseSansInterface(GMS_Confirmation, GMS_BoutonAnnuler);
  const int32_t non = ReponseSansInterface(GMS_Confirmation, GMS_BoutonNon);
  if (annuler == non) return annuler;
  return std::nullopt;
}

TVmbsSkinData* MessagesSkinData() {
  const TRef<IGestionSkin> gestion = GetGestionSkin();
  return gestion ? gestion->GetSkinData(1) : nullptr;
}

// Shows the box; a box that waits in the information queue frees itself once closed, any other
// one is freed here.
int MessagesMontrer(std::unique_ptr<TVmCustomBoiteDeDialogue> ABoite, bool ABloquant) {
  QPointer<TVmCustomBoiteDeDialogue> garde(ABoite.get());
  const int resultat = ABoite->Afficher(ABloquant);
  if (garde.isNull()) {
    (void)ABoite.release();
    return resultat;
  }
  if (!ABloquant && ABoite->testAttribute(Qt::WA_DeleteOnClose)) (void)ABoite.release();
  return resultat;
}

// The box of a kind around a caller's control (the plain classes).
std::unique_ptr<TVmCustomBoiteDeDialogue> MessagesBoiteHote(uint8_t AType, uint8_t ABoutons, const QString& ATitre,
                                                            TVmbsSkinData* ASkinData) {
  const TVmCustomFrameClass cadre = ClasseCadre<TMessagesCadreHote>();
  switch (GenreBoiteMessage(AType)) {
    case TGenreBoiteMessage::Information: return CreerInformation(nullptr, cadre, ASkinData);
    case TGenreBoiteMessage::Confirmation:
      return CreerConfirmation(nullptr, BoutonsBoiteMessage(AType, ABoutons), cadre, ASkinData);
    case TGenreBoiteMessage::MrFiche: return CreerMrFiche(nullptr, ATitre, cadre, ASkinData);
    case TGenreBoiteMessage::Generale: break;
  }
  return std::unique_ptr<TVmCustomBoiteDeDialogue>(CreerBoite<TVmSkinBoiteDeDialogue>(
      nullptr, BoutonsBoiteMessage(AType, ABoutons), ATitre, cadre, ASkinData));
}

// The box of a kind with check boxes, with or without a delay; AFiche is the picture box's caption.
template <bool TAvecDelaiBoite>
std::unique_ptr<TVmCustomBoiteDeDialogue> MessagesBoiteCases(uint8_t AType, uint8_t ABoutons, const QString& ATitre,
                                                             const QString& AFiche, TVmbsSkinData* ASkinData) {
  const TVmBDBoutons boutons = BoutonsBoiteMessage(AType, ABoutons);
  switch (GenreBoiteMessage(AType)) {
    case TGenreBoiteMessage::Information:
      if constexpr (TAvecDelaiBoite)
        return CreerInformationNCheckBox<TVmInformationNCheckBoxAvecDelai>(nullptr, ASkinData);
      else
        return CreerInformationNCheckBox(nullptr, ASkinData);
    case TGenreBoiteMessage::Confirmation:
      if constexpr (TAvecDelaiBoite)
        return CreerConfirmationNCheckBox<TVmConfirmationNCheckBoxAvecDelai>(nullptr, boutons, ASkinData);
      else
        return CreerConfirmationNCheckBox(nullptr, boutons, ASkinData);
    case TGenreBoiteMessage::MrFiche:
      if constexpr (TAvecDelaiBoite)
        return CreerMrFicheNCheckBox<TVmMrFicheNCheckBoxAvecDelai>(nullptr, AFiche, ASkinData);
      else
        return CreerMrFicheNCheckBox(nullptr, AFiche, ASkinData);
    case TGenreBoiteMessage::Generale: break;
  }
  if constexpr (TAvecDelaiBoite)
    return CreerBoiteDeDialogueNCheckBox<TVmSkinBoiteDeDialogueNCheckBoxAvecDelai>(nullptr, boutons, ATitre,
                                                                                    ASkinData);
  else
    return CreerBoiteDeDialogueNCheckBox(nullptr, boutons, ATitre, ASkinData);
}

void MessagesRemplirTextes(TVmCustomBoiteDeDialogue* ABoite, uint8_t AType, const QString& AMessage,
                           const QString& ATitre) {
  auto* cases = dynamic_cast<INCheckBoxable*>(ABoite);
  if (cases == nullptr) return;
  if (AType == 0 || AType == 1 || AType == 3) cases->SetTitreMessage(ATitre);
  cases->SetTexteMessage(AMessage);
}

}  // namespace

void DeclarerChainesMessagesService() {
  TCatalogueChaines::Declarer(
      {&GestionMessageSimpleSkin_RS_QuestionNonAffichee, &GestionMessageSimpleSkin_RS_ControleRefuse});
}

bool ControlePretableAuMessage(const QWidget* AControle) {
  if (AControle == nullptr) return false;
  if (AControle->isWindow()) {
    // A free control made for the box has no parent, so Qt counts it a window: it is one for good
    // when it is a form or a dialog, has another kind of window, or already has its native window.
    return qobject_cast<const QDialog*>(AControle) == nullptr && qobject_cast<const QMainWindow*>(AControle) == nullptr &&
           AControle->windowType() == Qt::Window && !AControle->testAttribute(Qt::WA_WState_Created) &&
           AControle->isHidden();
  }
  // Inside a window: only while that window is not on screen.
  return !AControle->window()->isVisible();
}

bool MessagesEcranDisponible() {
  const QCoreApplication* application = QCoreApplication::instance();
  return qobject_cast<const QApplication*>(application) != nullptr && QThread::currentThread() == application->thread();
}

TGestionMessageSimpleSkin::TGestionMessageSimpleSkin(bool AValeur)
    : TObjetInterfacable(true), FValeur(AValeur), FSansEcran(Creer<TGestionMessageSimpleSansInterface>()) {}

int32_t TGestionMessageSimpleSkin::AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre,
                                                   uint8_t AType, uint8_t ABoutons, QObject* AControle,
                                                   bool AAjusterLargeur, bool ABloquant) {
  const bool ecran = MessagesEcranDisponible();
  // Without a screen an information goes to the journal.
  if (!ecran && !QuestionMessage(AType))
    return FSansEcran->AfficherMessage(AAfficher, AMessage, ATitre, AType, ABoutons, AControle, AAjusterLargeur,
                                       ABloquant);
  if (!ecran || !AAfficher) {
    if (const std::optional<int32_t> demandee = MessagesReponseDemandee()) return *demandee;
    const int reponse = ReponseMessageNonAffiche(AType, ABoutons);
    // A question nobody saw does not go ahead; the journal says which one and what it answered.
    if (QuestionMessage(AType))
      JournaliserDesQuePossible(QStringLiteral("Interne"), LireChaine(PrioriteWarning),
                                LireChaine(GestionMessageSimpleSkin_RS_QuestionNonAffichee).arg(reponse),
                                ATitre.isEmpty() ? AMessage : ATitre + QStringLiteral(" : ") + AMessage);
    return reponse;
  }
  TVmbsSkinData* skin = MessagesSkinData();

  QPointer<QWidget> controle = qobject_cast<QWidget*>(AControle);
  if (controle && !ControlePretableAuMessage(controle)) {
    const QString nom = controle->objectName().isEmpty() ? QString::fromLatin1(controle->metaObject()->className())
                                                         : controle->objectName();
    JournaliserDesQuePossible(QStringLiteral("Interne"), LireChaine(PrioriteErreur),
                              LireChaine(GestionMessageSimpleSkin_RS_ControleRefuse).arg(nom),
                              ATitre.isEmpty() ? AMessage : ATitre + QStringLiteral(" : ") + AMessage);
    controle = nullptr;
  }
  if (controle) {
    std::unique_ptr<TVmCustomBoiteDeDialogue> boite = MessagesBoiteHote(AType, ABoutons, ATitre, skin);
    QPointer<QWidget> parent = controle->parentWidget();
    const QRect geometrie = controle->geometry();
    const bool visible = !controle->isHidden();
    if (TVmCustomFrame* cadre = boite->Cadre()) {
      cadre->resize(controle->size());
      controle->setParent(cadre);
      controle->setGeometry(cadre->rect());
      controle->show();
      boite->AjusterAuContenu();
    }
    // The control lives in the box until it is closed: the box always waits for its answer.
    const int resultat = boite->Afficher(true);
    if (controle) {
      controle->hide();
      controle->setParent(parent);
      controle->setGeometry(geometrie);
      controle->setVisible(visible);
    }
    return resultat;
  }

  std::unique_ptr<TVmCustomBoiteDeDialogue> boite = MessagesBoiteCases<false>(AType, ABoutons, ATitre, AMessage, skin);
  if (AAjusterLargeur)
    if (auto* cases = dynamic_cast<INCheckBoxable*>(boite.get()))
      cases->SetLargeur(LargeurAjusteeMessage(AMessage, ATitre));
  MessagesRemplirTextes(boite.get(), AType, AMessage, ATitre);
  return MessagesMontrer(std::move(boite), ABloquant);
}

void TGestionMessageSimpleSkin::AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre,
                                                         int32_t ADelai, uint8_t AType, uint8_t ABoutons,
                                                         bool ABloquant) {
  if (!MessagesEcranDisponible()) {
    FSansEcran->AfficherMessageAvecDelai(AMessage, ATitre, ADelai, AType, ABoutons, ABloquant);
    return;
  }
  std::unique_ptr<TVmCustomBoiteDeDialogue> boite =
      MessagesBoiteCases<true>(AType, ABoutons, ATitre, ATitre, MessagesSkinData());
  if (ADelai != 0)
    if (auto* delai = dynamic_cast<IDelai*>(boite.get())) delai->SetDelai(ADelai);
  MessagesRemplirTextes(boite.get(), AType, AMessage, ATitre);
  MessagesMontrer(std::move(boite), ABloquant);
}

int32_t AfficherMessageErreur(const QString& AMessage, const QString& ATitre) {
  if (!MessagesEcranDisponible())
    return AfficherMessageSimple(true, AMessage, ATitre, GMS_InformationOk, GMS_BoutonFermer);
  // Made for the box alone (no parent): the service lends it to the box and gives it back.
  QWidget controle;
  controle.setObjectName(QStringLiteral("MessageErreur"));
  // White, as the content of every message box.
  QPalette fond = controle.palette();
  fond.setColor(QPalette::Window, Qt::white);
  controle.setPalette(fond);
  controle.setAutoFillBackground(true);
  auto* icone = new QLabel(&controle);
  icone->setObjectName(QStringLiteral("IconeErreur"));
  if (const auto image = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, QStringLiteral("MessageErreurIcone")))
    icone->setPixmap(QPixmap::fromImage(image->Image));
  icone->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* texte = new QLabel(AMessage, &controle);
  texte->setObjectName(QStringLiteral("TexteErreur"));
  texte->setTextFormat(Qt::PlainText);
  texte->setWordWrap(true);
  texte->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  texte->setFont(police);
  QPalette palette = texte->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  texte->setPalette(palette);
  auto* rangee = new QHBoxLayout(&controle);
  rangee->setContentsMargins(15, 10, 15, 10);
  rangee->setSpacing(12);
  rangee->addWidget(icone, 0, Qt::AlignTop);
  rangee->addWidget(texte, 1);
  // The width of the boxes' content (418), the height the text takes there, the sign's at least.
  constexpr int Largeur = 418;
  const int largeurTexte = Largeur - 15 - 15 - 12 - 32;
  const int hauteur = std::max(texte->heightForWidth(largeurTexte), 32) + 20;
  controle.resize(Largeur, std::max(hauteur, 60));
  // Without a title, captioned as the information and confirmation boxes are.
  const QString titre = ATitre.isEmpty() ? CaptionMessageApplication(LireChaine(VmMessages_VmMessageErreur)) : ATitre;
  return AfficherMessageSimple(true, AMessage, titre, GMS_Dialogue, GMS_BoutonFermer, &controle, false, true);
}

void InstallerGestionMessageSimpleSkin() {
  DefinirFabriqueGestionMessageSimple([](bool AValeur) -> TRef<IGestionMessageSimple> {
    if (!MessagesEcranDisponible()) return nullptr;
    return TRef<IGestionMessageSimple>(Creer<TGestionMessageSimpleSkin>(AValeur));
  });
}
