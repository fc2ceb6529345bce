// libFuzzer target: the readers of a user-base file from outside. The bytes are a whole file: the
// formatter list chooses its reader by the first 16 bits; an older file is parsed whole by the
// older-version parser, a current one has its headers read by the current formatter (product and
// version checks). Then the same bytes, written as a ".profils" file of a temporary folder, are
// opened by the user-base manager (read only, never saved), through the whole reading path: the
// data sections of a current file and their conversion into the tables, or the older lists put
// into the tables. Any error must be one of the system's exceptions: a crash, a leak, a loop or an
// unbounded allocation is a finding.

#include "base_xi.h"
#include "fichier_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_systeme.h"
#include "lecteurs_versions_utilisateurs.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The pair the controller builds: tables and network base with its product.
class TInstanciateurFuzz : public TInstanciateurBaseUTI {
 public:
  TInstanciateurFuzz() : TInstanciateurBaseUTI(false, false) {}
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override {
    TBaseXiUtilisateurs* baseXi = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1)).release();
    auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, nullptr, this, 0u, baseXi);
    netBase->DefinirVersionProduit(QStringLiteral("ORBALIS"), 0);
    return {baseXi, netBase};
  }

 protected:
  ~TInstanciateurFuzz() override = default;
};

std::unique_ptr<QTemporaryDir> GDossier;
TRef<TInstanciateurFuzz> GInstanciateur;

// Opens the bytes as the user-base file of a fresh folder; nothing is saved.
void OuvrirParLeGestionnaire(const QByteArray& AOctets) {
  // The copies a previous input left (previous file, refused articles) go with the folder.
  QDir(GDossier->path()).removeRecursively();
  if (!QDir().mkpath(GDossier->path())) __builtin_trap();
  const QString nom = GDossier->filePath(QStringLiteral("fuzz.profils"));
  {
    QFile f(nom);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(AOctets) != AOctets.size()) __builtin_trap();
  }
  TRef<IGestionNetBaseUtilisateurs> gestion(Creer<TGestionBaseUtilisateurs>(GInstanciateur.get(), QString(), nullptr));
  gestion->SetNomFichier(nom);
  try {
    gestion->Instancier();
    gestion->Ouvrir(false);
  } catch (const Exception&) {
  }
  gestion->Fermer();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  // The journal and the messages of refused files stay quiet.
  plateforme::DefinirPuitsJournalSysteme([](const plateforme::TypeEvenementSysteme&) {});
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  GDossier = std::make_unique<QTemporaryDir>();
  if (!GDossier->isValid()) __builtin_trap();
  qputenv("ORB_DOSSIER_DONNEES", GDossier->path().toUtf8());
  qputenv("ORB_REGISTRE_MACHINE", (GDossier->path() + QStringLiteral("/registre")).toUtf8());
  GInstanciateur = Creer<TInstanciateurFuzz>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray octets = QByteArray::fromRawData(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  OuvrirParLeGestionnaire(octets);
  uint16_t signature = ATaille >= 2 ? uint16_t(AOctets[0] | (AOctets[1] << 8)) : 0;
  if (ClasseNetFormatterBaseUtilisateursAncienne.AccepteFichier(signature, QStringLiteral(".profils"), nullptr)) {
    try {
      const TypeAncienneBaseUtilisateurs b = AnalyserAncienneBaseUtilisateurs(octets);
      if (b.TailleLue > qsizetype(ATaille)) __builtin_trap();
    } catch (const Exception&) {
      // Refusing the file is the expected outcome of most inputs.
    }
    return 0;
  }
  QBuffer flux;
  flux.setData(octets);
  flux.open(QIODevice::ReadOnly);
  TNetFormatterBaseUtilisateurs* formatter =
      Creer<TNetFormatterBaseUtilisateurs>(&ClasseNetFormatterBaseUtilisateurs, TEncoding::UTF8, &flux, nullptr);
  try {
    TRef<IErreur> erreur;
    formatter->LireEnteteFichier(erreur);
    TypeVersion version;
    uint8_t genre = 0;
    formatter->LireVersionFichier(version, genre);
  } catch (const Exception&) {
  }
  formatter->Liberer();
  return 0;
}
