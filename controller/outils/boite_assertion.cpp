#include "boite_assertion.h"

#include "journal_evenements.h"
#include "options_librairies.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

TypeAfficheurBoiteMessage& AfficheurBoiteAssertion() {
  static TypeAfficheurBoiteMessage a;
  return a;
}
std::function<bool()>& DetectionDebogueurAssertion() {
  static std::function<bool()> d;
  return d;
}
int GImbricationBoitesAssertion = 0;

bool DebogueurAttacheAssertion() {
  return DetectionDebogueurAssertion() ? DetectionDebogueurAssertion()() : DebogueurPresent();
}

int BoiteQtAssertion(const QString& ACaption, const QString& AText, uint32_t AFlags, const TypeNomsBoutons& ANoms) {
  QMessageBox boite;
  boite.setWindowTitle(ACaption);
  boite.setText(AText);
  switch (AFlags & 0xF0) {
    case 0x10: boite.setIcon(QMessageBox::Critical); break;
    case 0x20: boite.setIcon(QMessageBox::Question); break;
    case 0x30: boite.setIcon(QMessageBox::Warning); break;
    case 0x40: boite.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Bouton {
    int Id;
    QMessageBox::StandardButton Qt;
  };
  std::vector<Bouton> boutons;
  switch (AFlags & 0x0F) {
    case 1: boutons = {{IDOK_Boite, QMessageBox::Ok}, {IDCANCEL_Boite, QMessageBox::Cancel}}; break;
    case 2: boutons = {{IDABORT_Boite, QMessageBox::Abort}, {IDRETRY_Boite, QMessageBox::Retry}, {IDIGNORE_Boite, QMessageBox::Ignore}}; break;
    case 3: boutons = {{IDYES_Boite, QMessageBox::Yes}, {IDNO_Boite, QMessageBox::No}, {IDCANCEL_Boite, QMessageBox::Cancel}}; break;
    case 4: boutons = {{IDYES_Boite, QMessageBox::Yes}, {IDNO_Boite, QMessageBox::No}}; break;
    case 5: boutons = {{IDRETRY_Boite, QMessageBox::Retry}, {IDCANCEL_Boite, QMessageBox::Cancel}}; break;
    case 6: boutons = {{IDCANCEL_Boite, QMessageBox::Cancel}, {IDTRYAGAIN_Boite, QMessageBox::Retry}, {IDCONTINUE_Boite, QMessageBox::Ignore}}; break;
    default: boutons = {{IDOK_Boite, QMessageBox::Ok}}; break;
  }
  for (const Bouton& b : boutons) {
    QAbstractButton* bouton = boite.addButton(b.Qt);
    // Identifiers the box does not have are skipped; an empty text keeps the standard caption.
    if (!ANoms.Nom[std::size_t(b.Id - 1)].isEmpty()) bouton->setText(ANoms.Nom[std::size_t(b.Id - 1)]);
  }
  boite.exec();
  QAbstractButton* presse = boite.clickedButton();
  for (const Bouton& b : boutons)
    if (presse == boite.button(b.Qt)) return b.Id;
  return IDCANCEL_Boite;
}

}  // namespace

std::vector<int64_t> ListerThreadsProcessus(bool AInclureCourant) {
  std::vector<int64_t> r;
  const int64_t courant = int64_t(::syscall(SYS_gettid));
  const QStringList taches = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& t : taches) {
    bool ok = false;
    const int64_t id = t.toLongLong(&ok);
    if (ok && (AInclureCourant || id != courant)) r.push_back(id);
  }
  return r;
}

std::vector<int64_t> SuspendreAutresThreads() { return {}; }
void ReprendreThreads(const std::vector<int64_t>&) {}

void DefinirAfficheurBoiteMessage(TypeAfficheurBoiteMessage AAfficheur) { AfficheurBoiteAssertion() = std::move(AAfficheur); }
void DefinirDetectionDebogueur(std::function<bool()> ADetection) { DetectionDebogueurAssertion() = std::move(ADetection); }

int MessageBoxBoutonsRenommes(const QString& ACaption, const QString& AText, uint32_t AFlags,
                              const TypeNomsBoutons& ANoms) {
  const std::vector<int64_t> threads = SuspendreAutresThreads();
  struct Reprise {
    const std::vector<int64_t>& T;
    ~Reprise() { ReprendreThreads(T); }
  } reprise{threads};
  if (AfficheurBoiteAssertion()) return AfficheurBoiteAssertion()(ACaption, AText, AFlags, ANoms);
  return BoiteQtAssertion(ACaption, AText, AFlags, ANoms);
}

int MessageBoxSuspendue(const QString& ACaption, const QString& AText, uint32_t AFlags) {
  return MessageBoxBoutonsRenommes(ACaption, AText, AFlags, TypeNomsBoutons());
}

int AfficherBoiteAssertion(const QString& ACaption, const QString& AText, const QString& AConfirmation) {
  const std::vector<int64_t> threads = GImbricationBoitesAssertion > 0 ? std::vector<int64_t>() : SuspendreAutresThreads();
  ++GImbricationBoitesAssertion;
  struct Fin {
    const std::vector<int64_t>& T;
    ~Fin() {
      --GImbricationBoitesAssertion;
      ReprendreThreads(T);
    }
  } fin{threads};
  TypeNomsBoutons noms;
  noms.Nom[IDYES_Boite - 1] = QStringLiteral("Arrêter (INT3)");
  noms.Nom[IDNO_Boite - 1] = QStringLiteral("Continuer");
  noms.Nom[IDCANCEL_Boite - 1] = QStringLiteral("Tjs ignorer");
  for (;;) {
    const int reponse = MessageBoxBoutonsRenommes(ACaption, AText, 19, noms);
    if (reponse == IDNO_Boite) return 0;
    if (reponse == IDYES_Boite) {
      if (DebogueurAttacheAssertion()) return 1;
      MessageBoxSuspendue(QStringLiteral("Opération impossible"),
                          QStringLiteral("Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus "
                                         "actuel.\r\n\r\n") +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" (") +
                              QString::number(QCoreApplication::applicationPid()) + QLatin1Char(')'),
                          16);
      continue;
    }
    // Cancel (or the box closed): confirm ignoring the assertion.
    const int confirmation = MessageBoxSuspendue(
        QStringLiteral("Confirmation"),
        AConfirmation + QStringLiteral("\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)"), 36);
    if (confirmation == IDYES_Boite) return 2;
  }
}

namespace {
int AssertionSansBoite(const QString& ATitre, const QString& ATexte) {
  std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(ATitre), qUtf8Printable(ATexte));
  // The journal belongs to the main thread; elsewhere the standard error alone carries it.
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
    JournaliserDesQuePossible(QStringLiteral("Assertions"), LireChaine(PrioriteErreur), ATitre, ATexte);
  return 0;
}
}  // namespace

void InstallerBoiteAssertion(bool AModeGraphique) {
  DefinirBoiteAssertion([AModeGraphique](const QString& ATitre, const QString& ATexte, const QString& AQuestion) {
    const bool filPrincipal = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (AModeGraphique && filPrincipal && qobject_cast<QApplication*>(QCoreApplication::instance()))
      return AfficherBoiteAssertion(ATitre, ATexte, AQuestion);
    return AssertionSansBoite(ATitre, ATexte);
  });
}
