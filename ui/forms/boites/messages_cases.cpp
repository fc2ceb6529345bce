/*
 * Builds the frame used by check-box message boxes and the calls that drive it. TFrameNCheckBox
 * holds up to four wrapped texts, a panel of choices and a bottom check box, stacked in one panel.
 * The choices are check boxes, radio buttons or buttons, indented by level. The frame is laid out
 * in three passes (widths, then texts, then heights) and shows a vertical scroll bar when the
 * stack outgrows the maximum height. TVmCustomNCheckBox finds that frame in its box, forwards each
 * call to it and refits the box after a change, and answers defaults when there is no such frame.
 */
#include "messages_cases.h"

#include "controles_pack.h"
#include "information_application.h"
#include "utilitaires_affichage.h"

#include <algorithm>
#include <cctype>

namespace {

// The frame's plain panels take their parent's colour.
QWidget* CasesPanelTransparent(QWidget* AParent, const char* ANom) {
  auto* panel = new QWidget(AParent);
  panel->setObjectName(QString::fromLatin1(ANom));
  panel->setAutoFillBackground(false);
  return panel;
}

QFont CasesPolice(bool AGras) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  police.setBold(AGras);
  return police;
}

// The text as the labels show it: a name the program shows escaped ("\u000A" for each control
// character it holds, as the journal writes it) makes one long word of its escapes, which a label
// would cut at its edge. A line may break before each escape (a zero-width space), nothing shows.
QString CasesTexteCoupable(const QString& ATexte) {
  if (!ATexte.contains(QLatin1String("\\u"))) return ATexte;
  QString r;
  // An escape takes six characters, so one extra character per six is enough even for a text made
  // only of escapes.
  r.reserve(ATexte.size() + ATexte.size() / 6);
  const auto hexa = [&](qsizetype APosition) {
    // Characters above 127 are tested as 0, which isxdigit rejects, so only ASCII hex digits count
    // and isxdigit never receives a value outside the unsigned char range; a run cut short by the
    // end of the text fails.
    for (qsizetype i = APosition; i < APosition + 4; ++i)
      if (i >= ATexte.size() || !isxdigit(ATexte[i].unicode() < 128 ? int(ATexte[i].unicode()) : 0)) return false;
    return true;
  };
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    // No break goes before the first character or after a space, where a line can already break.
    if (i > 0 && ATexte[i] == QLatin1Char('\\') && i + 1 < ATexte.size() && ATexte[i + 1] == QLatin1Char('u') &&
        hexa(i + 2) && !ATexte[i - 1].isSpace())
      r += QChar(0x200B);
    r += ATexte[i];
  }
  return r;
}

void CasesTexteNoir(QWidget* AControle) {
  QPalette p = AControle->palette();
  p.setColor(QPalette::WindowText, Qt::black);
  AControle->setPalette(p);
}

}  // namespace

// ---- the frame ---------------------------------------------------------------------------------

TFrameNCheckBox::TFrameNCheckBox(QWidget* AParent) : TVmCustomFrame(AParent) {}

TFrameNCheckBox::~TFrameNCheckBox() {
  // Controls removed by SupprimerChoix are no longer listed here, so each control is deleted once,
  // either here or by its deleteLater.
  for (TChoixNCheckBox& choix : FChoix) delete choix.Controle;
  FChoix.clear();
}

bool TFrameNCheckBox::ChargerRessourceFiche() {
  setObjectName(QStringLiteral("FrameNCheckBox"));
  resize(LargeurDefaut, 279);
  QFont police(QStringLiteral("Arial"));
  police.setPixelSize(12);
  setFont(police);
  CasesTexteNoir(this);
  setFocusPolicy(Qt::TabFocus);

  // The bar is made before the messages panel, so the panel covers it until CalculerHauteurs
  // raises it.
  FScrollBar = new TVmbsSkinScrollBar(Qt::Vertical, this);
  FScrollBar->setObjectName(QStringLiteral("FScrollBar"));
  FScrollBar->resize(19, FHauteurMax);
  FScrollBar->setSingleStep(1);
  FScrollBar->setPageStep(10);
  // Scrolling moves the panel up by the bar's value: at 40 the panel sits at y = -40 and shows its
  // content from 40 down.
  QObject::connect(FScrollBar, &QScrollBar::valueChanged, this,
                   [this](int AValeur) { FPanelMessages->move(FPanelMessages->x(), -AValeur); });

  FPanelMessages = CasesPanelTransparent(this, "FPanelMessages");
  FPanelMessages->setFont(CasesPolice(false));
  const char* noms[] = {"FLabelTitreMessage", "FLabelMessage", "FLabelTitreQuestion", "FLabelMessageQuestion"};
  // FLabels[i] always shows FTextes[i]; the labels at txTitreMessage and txTitreQuestion are bold.
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(FPanelMessages);
    label->setObjectName(QString::fromLatin1(noms[i]));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(CasesPolice(i == txTitreMessage || i == txTitreQuestion));
    CasesTexteNoir(label);
    label->move(15, 0);
    FLabels[i] = label;
  }
  // The choices panel lives inside the messages panel, so it scrolls with the texts; its x of 30
  // indents it past the labels' 15.
  FPanelCheckBox = CasesPanelTransparent(FPanelMessages, "FPanelCheckBox");
  FPanelCheckBox->move(30, 0);
  auto* bas = new TVmSkinCheckBox(FPanelMessages);
  bas->setObjectName(QStringLiteral("FCheckBoxBas"));
  bas->SetAutoSize(true);
  bas->SetWordWrap(true);
  bas->move(7, 0);
  FCheckBoxBas = bas;

  // Both start hidden: Recalculer shows the bar only when the stack exceeds the maximum height,
  // and AjouterChoix shows the panel.
  FPanelCheckBox->hide();
  FScrollBar->hide();
  FPanelMessages->move(0, 0);
  Recalculer();
  return true;
}

void TFrameNCheckBox::Recalculer() {
  // Setters may run before ChargerRessourceFiche builds the controls, and then they only store
  // their value, which is laid out later. Widths come first because each label's height is derived
  // from its width.
  if (FPanelMessages == nullptr) return;
  CalculerLargeurs();
  RemplirTextes();
  CalculerHauteurs();
}

void TFrameNCheckBox::SetTexte(TTexte AQuel, const QString& AValeur) {
  if (FTextes[AQuel] == AValeur) return;
  FTextes[AQuel] = AValeur;
  // The bottom check box's font is reset to 9 points each time its own text changes.
  if (AQuel == txTexteCheckBoxBas && FCheckBoxBas) {
    QFont police = FCheckBoxBas->font();
    police.setPointSize(9);
    FCheckBoxBas->SetPolice(police);
  }
  // A text changes no width, so only the texts and the heights are redone.
  if (FPanelMessages == nullptr) return;
  RemplirTextes();
  CalculerHauteurs();
}

bool TFrameNCheckBox::CheckBoxBasChecked() const { return FCheckBoxBas && FCheckBoxBas->Checked(); }

void TFrameNCheckBox::SetCheckBoxBasChecked(bool AValeur) {
  if (FCheckBoxBas) FCheckBoxBas->SetChecked(AValeur);
}

void TFrameNCheckBox::SetHauteurMin(int AValeur) {
  if (AValeur == FHauteurMin) return;
  FHauteurMin = AValeur;
  Recalculer();
}

void TFrameNCheckBox::SetHauteurMax(int AValeur) {
  if (AValeur == FHauteurMax) return;
  FHauteurMax = AValeur;
  Recalculer();
}

void TFrameNCheckBox::SetLargeur(int AValeur) {
  if (AValeur == FLargeur) return;
  FLargeur = AValeur;
  Recalculer();
}

void TFrameNCheckBox::CalculerLargeurs() {
  setMinimumWidth(FLargeur);
  setMaximumWidth(FLargeur);
  // Constraints never contradict themselves: a maximum below the minimum is raised to it.
  setMinimumHeight(FHauteurMin);
  setMaximumHeight(std::max(FHauteurMin, FHauteurMax));
  resize(FLargeur, height());
  // Example: FLargeur 400 with the bar shown (width 19) gives a 379 panel, 349-pixel labels and a
  // 334-pixel choices panel; without the bar it gives 400, 370 and 355.
  const int barre = FScrollBar->isHidden() ? 0 : FScrollBar->width() + 2;
  const int largeurPanel = FLargeur - barre;
  FPanelMessages->resize(largeurPanel, FPanelMessages->height());
  const int w = std::max(0, largeurPanel - 30);
  for (QLabel* label : FLabels) {
    label->setMinimumWidth(w);
    label->setMaximumWidth(w);
    label->resize(w, label->height());
  }
  FCheckBoxBas->resize(w, FCheckBoxBas->height());
  FCheckBoxBas->SetAutoSize(true);
  FPanelCheckBox->resize(std::max(0, w - 15), FPanelCheckBox->height());
  // New widths change the wrapped heights of the choices, so each choice is rewrapped and the
  // stack rebuilt.
  for (const TChoixNCheckBox& choix : FChoix) ReplierChoix(choix.Controle);
  EmpilerChoix();
}

// A check box or radio button wraps within the choices panel.
void TFrameNCheckBox::ReplierChoix(QWidget* AControle) {
  // Buttons and other controls keep their size. The caption is taken out while the width is fixed
  // with autosize off, and put back once autosize is on again.
  auto* cbrb = dynamic_cast<TVmCustomCBRB*>(AControle);
  if (cbrb == nullptr) return;
  const QString caption = cbrb->Caption();
  cbrb->SetCaption(QString());
  cbrb->SetAutoSize(false);
  // The width runs from the control's indent to the panel's right edge, never below 1 when the
  // indent is wider than the panel.
  cbrb->resize(std::max(1, FPanelCheckBox->width() - cbrb->x()), cbrb->height());
  cbrb->SetAutoSize(true);
  cbrb->SetCaption(caption);
}

void TFrameNCheckBox::RemplirTextes() {
  for (int i = 0; i < 4; ++i) {
    FLabels[i]->setText(CasesTexteCoupable(FTextes[i]));
    // An empty text hides its label and gives it no height, so CalculerHauteurs skips it;
    // otherwise the height is what the wrapped text needs at the label's width.
    FLabels[i]->setVisible(!FTextes[i].isEmpty());
    FLabels[i]->resize(FLabels[i]->width(), FTextes[i].isEmpty() ? 0 : FLabels[i]->heightForWidth(FLabels[i]->width()));
  }
  FCheckBoxBas->SetCaption(FTextes[txTexteCheckBoxBas]);
  FCheckBoxBas->setVisible(!FTextes[txTexteCheckBoxBas].isEmpty());
}

void TFrameNCheckBox::EmpilerChoix() {
  // Choices sit 4 pixels apart, and the panel's height trims the last gap to 2: two choices 20
  // high go at 0 and 24, y ends at 48 and the panel is 46 high. With no choices the panel is 0
  // high.
  int y = 0;
  for (const TChoixNCheckBox& choix : FChoix) {
    choix.Controle->move(choix.Controle->x(), y);
    y += choix.Controle->height() + 4;
  }
  FPanelCheckBox->resize(FPanelCheckBox->width(), FChoix.empty() ? 0 : y - 2);
}

void TFrameNCheckBox::CalculerHauteurs() {
  // The panel goes back to the top here because setValue(0) below emits nothing when the bar is
  // already at 0.
  FPanelMessages->move(0, 0);
  int y = 0;
  for (QLabel* label : FLabels) {
    if (label->isHidden()) continue;
    label->move(15, y);
    // The shown texts stack at x = 15, with a 15-pixel gap after each.
    y += label->height() + 15;
  }
  if (!FPanelCheckBox->isHidden()) {
    // The choices are pulled 7 pixels into the gap after the last text, and get a 5-pixel gap
    // below them only when they have height.
    if (y != 0) y -= 7;
    FPanelCheckBox->move(30, y);
    if (FPanelCheckBox->height() != 0) y += FPanelCheckBox->height() + 5;
  }
  if (!FCheckBoxBas->isHidden()) {
    // The bottom check box keeps its bottom at least 4 pixels above the minimum height: with
    // minimum 200 and a box 20 high it goes at y 176, unless the stack already reaches lower.
    FCheckBoxBas->move(7, std::max(y, FHauteurMin - FCheckBoxBas->height() - 4));
    y = FCheckBoxBas->y() + FCheckBoxBas->height();
  }
  const bool barreVisible = !FScrollBar->isHidden();
  // FProfondeur counts nested passes, so a bar that would keep flipping stops after two; the outer
  // pass then returns without sizing, since the inner one has done it.
  if (barreVisible != (y > FHauteurMax) && FProfondeur < 2) {
    // The bar's room changes the widths, hence the heights: one more pass, at most twice.
    ++FProfondeur;
    FScrollBar->setVisible(!barreVisible);
    Recalculer();
    --FProfondeur;
    return;
  }
  FPanelMessages->resize(FPanelMessages->width(), y);
  // The frame takes the stack's height, clamped between the minimum and the larger of the two
  // limits: minimum 100, maximum 300 and a 450 stack give a 300 frame, with the bar ranging from 0
  // to 150.
  resize(FLargeur, std::min(std::max(y, FHauteurMin), std::max(FHauteurMin, FHauteurMax)));
  if (!FScrollBar->isHidden()) {
    FScrollBar->setGeometry(FLargeur - 18, 0, FScrollBar->width(), FHauteurMax);
    FScrollBar->setRange(0, std::max(0, y - FHauteurMax));
    FScrollBar->setValue(0);
    FScrollBar->raise();
  }
}

void TFrameNCheckBox::AjouterChoix(QWidget* AControle, const QString& ATexte, const QString& ANom, int ANiveau,
                                   int APosition, bool AChecked, TNotifyEvent AOnClick) {
  // The control joins the choices panel, indented 8 pixels per level (level 2 sits at x = 16);
  // EmpilerChoix sets its y.
  AControle->setParent(FPanelCheckBox);
  AControle->move(ANiveau * 8, 0);
  TChoixNCheckBox choix;
  // An empty name falls back to the text, which then serves as the key for every lookup.
  choix.Nom = ANom.isEmpty() ? ATexte : ANom;
  choix.Controle = AControle;
  choix.SurClic = std::move(AOnClick);
  if (auto* cbrb = dynamic_cast<TVmCustomCBRB*>(AControle)) {
    cbrb->SetChecked(AChecked);
    cbrb->SetAutoSize(false);
    cbrb->resize(std::max(1, FPanelCheckBox->width() - cbrb->x()), cbrb->height());
    cbrb->SetAutoSize(true);
    cbrb->SetCaption(ATexte);
    // The handler looks its event up in FChoix at click time, so a later SetSurClicChoix takes
    // effect and a removed choice calls nothing. The control is the connection's context, so the
    // link ends with the control.
    QObject::connect(cbrb, &TVmCustomCBRB::Clicked, cbrb, [this, cbrb] {
      for (const TChoixNCheckBox& c : FChoix)
        if (c.Controle == cbrb && c.SurClic) c.SurClic(cbrb);
    });
  } else if (auto* bouton = qobject_cast<QPushButton*>(AControle)) {
    bouton->setText(ATexte);
    QObject::connect(bouton, &QPushButton::clicked, bouton, [this, bouton] {
      for (const TChoixNCheckBox& c : FChoix)
        if (c.Controle == bouton && c.SurClic) c.SurClic(bouton);
    });
  }
  AControle->show();
  // A negative or too large position appends, as -1 does; 0 inserts the choice first.
  if (APosition < 0 || APosition > int(FChoix.size()))
    FChoix.push_back(std::move(choix));
  else
    FChoix.insert(FChoix.begin() + APosition, std::move(choix));
  EmpilerChoix();
  FPanelCheckBox->show();
  // Only the heights are redone; the control took its width from the current panel when it was
  // added.
  CalculerHauteurs();
}

void TFrameNCheckBox::SupprimerChoix(const QString& ANom) {
  // Names need not be unique: this and TrouverChoix act on the first choice that has the name.
  const auto it = std::find_if(FChoix.begin(), FChoix.end(), [&](const TChoixNCheckBox& c) { return c.Nom == ANom; });
  if (it == FChoix.end()) return;
  QWidget* controle = it->Controle;
  FChoix.erase(it);
  // The control may be the sender of the click being handled: it goes once the event is over.
  controle->hide();
  controle->deleteLater();
  // The panel is hidden once the last choice is gone.
  FPanelCheckBox->setVisible(!FChoix.empty());
}

const TFrameNCheckBox::TChoixNCheckBox* TFrameNCheckBox::TrouverChoix(const QString& ANom) const {
  for (const TChoixNCheckBox& c : FChoix)
    if (c.Nom == ANom) return &c;
  return nullptr;
}

QWidget* TFrameNCheckBox::Choix(const QString& ANom) const {
  const TChoixNCheckBox* c = TrouverChoix(ANom);
  return c ? c->Controle : nullptr;
}

TNotifyEvent TFrameNCheckBox::SurClicChoix(const QString& ANom) const {
  const TChoixNCheckBox* c = TrouverChoix(ANom);
  return c ? c->SurClic : TNotifyEvent();
}

void TFrameNCheckBox::SetSurClicChoix(const QString& ANom, TNotifyEvent AValeur) {
  if (auto* c = const_cast<TChoixNCheckBox*>(TrouverChoix(ANom))) c->SurClic = std::move(AValeur);
}

int TFrameNCheckBox::NbChoixVisibles() const {
  // isHidden reflects only an explicit hide, so a choice counts even before the box is shown, and
  // a hidden one does not.
  return int(std::count_if(FChoix.begin(), FChoix.end(), [](const TChoixNCheckBox& c) { return !c.Controle->isHidden(); }));
}

QString TFrameNCheckBox::NomChoixVisible(int AIeme) const {
  int n = 0;
  // AIeme counts from 1 among the visible choices: 1 gives the first, and 0 or more than the
  // visible count gives an empty name.
  for (const TChoixNCheckBox& c : FChoix)
    if (!c.Controle->isHidden() && ++n == AIeme) return c.Nom;
  return QString();
}

// ---- the operations ----------------------------------------------------------------------------

TFrameNCheckBox* TVmCustomNCheckBox::FrameNCheckBox() const {
  // Null without a box or when its frame is of another class; each operation then does nothing or
  // answers its default.
  return FBoite ? dynamic_cast<TFrameNCheckBox*>(FBoite->Cadre()) : nullptr;
}

void TVmCustomNCheckBox::Ajuster() const {
  // Refits the box to the frame's new size after each change.
  if (FBoite) FBoite->AjusterAuContenu();
}

QString TVmCustomNCheckBox::Texte(TFrameNCheckBox::TTexte AQuel) const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  return frame ? frame->Texte(AQuel) : QString();
}

void TVmCustomNCheckBox::SetTexte(TFrameNCheckBox::TTexte AQuel, const QString& AValeur) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  frame->SetTexte(AQuel, AValeur);
  Ajuster();
}

bool TVmCustomNCheckBox::CheckBoxBasChecked() const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  return frame && frame->CheckBoxBasChecked();
}

void TVmCustomNCheckBox::SetCheckBoxBasChecked(bool AValeur) {
  if (TFrameNCheckBox* frame = FrameNCheckBox()) frame->SetCheckBoxBasChecked(AValeur);
}

TVmCustomCBRB* TVmCustomNCheckBox::CaseNommee(const QString& ANom) const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  // Buttons are not TVmCustomCBRB, so the check-box calls built on this ignore them, while the
  // enabled and visible calls below reach any choice.
  return frame ? dynamic_cast<TVmCustomCBRB*>(frame->Choix(ANom)) : nullptr;
}

bool TVmCustomNCheckBox::GetCheckBoxChecked(const QString& ANom) const {
  const TVmCustomCBRB* c = CaseNommee(ANom);
  return c && c->Checked();
}

void TVmCustomNCheckBox::SetCheckBoxChecked(const QString& ANom, bool AValeur) {
  if (TVmCustomCBRB* c = CaseNommee(ANom)) c->SetChecked(AValeur);
}

bool TVmCustomNCheckBox::GetCheckBoxEnabled(const QString& ANom) const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  const QWidget* c = frame ? frame->Choix(ANom) : nullptr;
  return c && c->isEnabled();
}

void TVmCustomNCheckBox::SetCheckBoxEnabled(const QString& ANom, bool AValeur) {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  if (QWidget* c = frame ? frame->Choix(ANom) : nullptr) c->setEnabled(AValeur);
}

bool TVmCustomNCheckBox::CheckBoxVisible(const QString& ANom) const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  const QWidget* c = frame ? frame->Choix(ANom) : nullptr;
  return c && !c->isHidden();
}

void TVmCustomNCheckBox::SetCheckBoxVisible(const QString& ANom, bool AValeur) {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  if (QWidget* c = frame ? frame->Choix(ANom) : nullptr) c->setVisible(AValeur);
}

int TVmCustomNCheckBox::GetCheckBoxGroupe(const QString& ANom) const {
  const auto* radio = dynamic_cast<const TVmCustomRadioButton*>(CaseNommee(ANom));
  return radio ? radio->GroupeIndex() : 0;
}

void TVmCustomNCheckBox::SetCheckBoxGroupe(const QString& ANom, int AValeur) {
  if (auto* radio = dynamic_cast<TVmCustomRadioButton*>(CaseNommee(ANom))) radio->SetGroupeIndex(AValeur);
}

TNotifyEvent TVmCustomNCheckBox::GetCheckBoxOnClick(const QString& ANom) const {
  // A non-null CaseNommee also proves the frame exists, so FrameNCheckBox() can be dereferenced; a
  // button's handler cannot be reached this way.
  return CaseNommee(ANom) ? FrameNCheckBox()->SurClicChoix(ANom) : TNotifyEvent();
}

void TVmCustomNCheckBox::SetCheckBoxOnClick(const QString& ANom, TNotifyEvent AValeur) {
  if (CaseNommee(ANom)) FrameNCheckBox()->SetSurClicChoix(ANom, std::move(AValeur));
}

bool TVmCustomNCheckBox::CheckBoxAllowGrayed(const QString& ANom) const {
  const TVmCustomCBRB* c = CaseNommee(ANom);
  return c && c->AllowGrayed();
}

void TVmCustomNCheckBox::SetCheckBoxAllowGrayed(const QString& ANom, bool AValeur) {
  if (TVmCustomCBRB* c = CaseNommee(ANom)) c->SetAllowGrayed(AValeur);
}

TCheckBoxState TVmCustomNCheckBox::CheckBoxState(const QString& ANom) const {
  const TVmCustomCBRB* c = CaseNommee(ANom);
  return c ? c->State() : TCheckBoxState::cbUnchecked;
}

void TVmCustomNCheckBox::SetCheckBoxState(const QString& ANom, TCheckBoxState AValeur) {
  if (TVmCustomCBRB* c = CaseNommee(ANom)) c->SetState(AValeur);
}

int TVmCustomNCheckBox::NbCheckBox() const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  // Counts every visible choice, buttons included.
  return frame ? frame->NbChoixVisibles() : 0;
}

QString TVmCustomNCheckBox::GetNomIemeCheckBoxVisible(int AIeme) const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  return frame ? frame->NomChoixVisible(AIeme) : QString();
}

void TVmCustomNCheckBox::SetHauteurMin(int AValeur) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  frame->SetHauteurMin(AValeur);
  Ajuster();
}

int TVmCustomNCheckBox::HauteurMin() const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  return frame ? frame->HauteurMin() : 0;
}

void TVmCustomNCheckBox::SetHauteurMax(int AValeur) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  frame->SetHauteurMax(AValeur);
  Ajuster();
}

int TVmCustomNCheckBox::HauteurMax() const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  return frame ? frame->HauteurMax() : 0;
}

void TVmCustomNCheckBox::SetLargeur(int AValeur) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  frame->SetLargeur(AValeur);
  Ajuster();
}

int TVmCustomNCheckBox::Largeur() const {
  const TFrameNCheckBox* frame = FrameNCheckBox();
  return frame ? frame->Largeur() : 0;
}

void TVmCustomNCheckBox::AjouterUneCheckBox(const QString& ATexte, int ANiveau, const QString& ANom, int APosition,
                                            bool AChecked, TNotifyEvent AOnClick) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  // Made without a parent; AjouterChoix reparents it into the choices panel, which then owns it.
  auto* c = new TVmSkinCheckBox();
  c->SetUseSkinFont(false);
  c->SetWordWrap(true);
  frame->AjouterChoix(c, ATexte, ANom, ANiveau, APosition, AChecked, std::move(AOnClick));
  Ajuster();
}

void TVmCustomNCheckBox::AjouterUnRadioButton(const QString& ATexte, int ANiveau, const QString& ANom,
                                              int APosition, bool AChecked, TNotifyEvent AOnClick) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  auto* r = new TVmSkinRadioButton();
  r->SetUseSkinFont(false);
  r->SetWordWrap(true);
  frame->AjouterChoix(r, ATexte, ANom, ANiveau, APosition, AChecked, std::move(AOnClick));
  Ajuster();
}

void TVmCustomNCheckBox::AjouterUnBouton(const QString& ATitre, const QString& ANom, int APosition,
                                         TNotifyEvent AOnClick) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  auto* b = new TVmbsSkinButton();
  b->SetGroupeAlignement(taLeftJustify);
  // The width is the caption's text width plus 30, at least 75: a text 100 wide gives 130 and a
  // text 30 wide gives 75; the height is 25.
  b->resize(std::max(75, TVmRetaillageObjet::LargeurTexteSelonPolice(b->font(), ATitre) + 30), 25);
  frame->AjouterChoix(b, ATitre, ANom, 0, APosition, false, std::move(AOnClick));
  Ajuster();
}

void TVmCustomNCheckBox::SupprimerUneCkeckBox(const QString& ANom) {
  TFrameNCheckBox* frame = FrameNCheckBox();
  if (frame == nullptr) return;
  frame->SupprimerChoix(ANom);
  Ajuster();
}

// Removal goes by name whatever the control is, so this uses the check-box path.
void TVmCustomNCheckBox::SupprimerUnRadioButton(const QString& ANom) { SupprimerUneCkeckBox(ANom); }

// ---- the boxes ---------------------------------------------------------------------------------

QString CaptionMessageApplication(const QString& AMot) {
  // Gives the word, then " - " and the product name, followed by the year when there is one; the
  // word stands alone without the information service or when that name comes out empty.
  const TRef<IInformationApplication> information = GetInformationApplication();
  if (!information) return AMot;
  const QString annee = information->GetAnnee();
  const QString nom = annee.isEmpty() ? information->GetNomProduit()
                                      : information->GetNomProduit() + QLatin1Char(' ') + annee;
  return nom.isEmpty() ? AMot : AMot + QStringLiteral(" - ") + nom;
}

void TVmSkinBoiteDeDialogueNCheckBox::CreerNCheckBox(TVmBDBoutons ABoutons, const QString& ACaption,
                                                     TVmbsSkinData* ASkinData) {
  // Unlike CreerMessage, this runs no message style or icon step; the box is sized last, after its
  // frame is made.
  Initialiser();
  InitialiserBoite(ABoutons, ACaption, ClasseCadre<TFrameNCheckBox>(), QImage(), ASkinData);
  AjusterAuContenu();
}

void TVmConfirmationNCheckBox::CreerConfirmationNCheckBox(TVmBDBoutons ABoutons, TVmbsSkinData* ASkinData) {
  // The caption names the product rather than using TitreApplicationMessages, and the frame class
  // is always TFrameNCheckBox.
  CreerMessage(ABoutons, CaptionMessageApplication(LireChaine(VmMessages_VmMessageConfiramtion)),
               ClasseCadre<TFrameNCheckBox>(), ASkinData);
}

void TVmInformationNCheckBox::CreerInformationNCheckBox(TVmbsSkinData* ASkinData) {
  // A single Fermer button, built through the same message construction.
  CreerMessage({VmBFermer}, CaptionMessageApplication(LireChaine(VmMessages_VmMessageInformation)),
               ClasseCadre<TFrameNCheckBox>(), ASkinData);
}

void TVmMrFicheNCheckBox::CreerMrFicheNCheckBox(const QString& ACaption, TVmbsSkinData* ASkinData) {
  // CreerInformation adds the Fermer button and turns on the band's close button around the given
  // caption.
  CreerInformation(ACaption, ClasseCadre<TFrameNCheckBox>(), ASkinData);
}
