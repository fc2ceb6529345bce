// libFuzzer target: the readers of a user-base file from outside. The bytes are a whole file: the
// formatter list chooses its reader by the first 16 bits; an older file is parsed whole by the
// older-version parser, a current one has its headers read by the current formatter (product and
// version checks). Then the same bytes become, in memory, the open file of a fresh user base, which
// reads them through the path an open of the file takes (the base's formatter list, the data
// sections of a current file and their conversion into the tables, or the older lists put into the
// tables, then the initial articles), once more into the separate base a replacement of the user
// base reads another file into, whose base is then written whole as the replacement writes it (into
// memory): no file is written or opened per input, so that a short run goes deep. Any error must be one of the system's exceptions: a crash, a leak, a loop or an
// unbounded allocation is a finding.
//
// The seed corpus (corpus_fichier_utilisateurs/) holds the files the user-base tests read and check
// (userbase/tests/vecteurs_fichier_utilisateurs.py: current files, files of each older version,
// damaged ones) and a base file the controller wrote at its first start.

#include "base_xi.h"
#include "fichier_base.h"
#include "fichier_reseau.h"
#include "fichier_utilisateurs.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_systeme.h"
#include "lecteurs_versions_utilisateurs.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_utilisateurs.h"
#include "net_base.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QBuffer>
#include <QByteArray>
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

// The whole file, from memory, as the base file's open network file.
class TFournisseurMemoire : public TFournisseurFluxLecture {
 public:
  explicit TFournisseurMemoire(const QByteArray& AOctets) : FOctets(AOctets) {}

 protected:
  ~TFournisseurMemoire() override = default;
  void Remplir(TStream* AMemoire, TFichierNetBase*) override {
    if (AMemoire->write(FOctets) != FOctets.size()) __builtin_trap();
  }

 private:
  QByteArray FOctets;
};

std::unique_ptr<QTemporaryDir> GDossier;
TRef<TInstanciateurFuzz> GInstanciateur;

// Reads the bytes into a fresh base, as an open of the file reads them; nothing is saved. With
// ARemplacement the base is the separate one a replacement of the user base reads another file
// into, and a base read without exception is then written whole as the replacement writes it
// (into memory here).
void LireCommeUneOuverture(const QByteArray& AOctets, bool ARemplacement) {
  const TypeCoupleBaseXiNetBase couple =
      GInstanciateur->CreerBase(ARemplacement ? NumeroBaseTemporaireUtilisateurs : 0);
  auto* netBase = dynamic_cast<TNetBaseUtilisateurs*>(couple.NetBase->GetObjetNetBase());
  if (!netBase) __builtin_trap();
  {
    TRef<IFournisseurFluxLecture> fournisseur(Creer<TFournisseurMemoire>(AOctets));
    TRef<IErreur> erreur;
    bool lu = false;
    try {
      netBase->LireBase(fournisseur.get(), nullptr, erreur);
      lu = true;
    } catch (const Exception&) {
      // Refusing the file is the expected outcome of most inputs.
    }
    // What a peer would receive of the file read: its committed image, over the same bytes.
    if (TFichierNetBase* ouvert = lu && !ARemplacement ? netBase->GetFichier() : nullptr) {
      auto* memoire = new QBuffer();
      memoire->setData(AOctets);
      memoire->open(QIODevice::ReadOnly);
      TFichierReseau* reseau = TFichierReseau::Create(ouvert->ClasseFichier(), memoire, true);
      ouvert->SetFichierReseau(reseau);
      try {
        const QByteArray image = ouvert->ImageCommitee();
        if (image.size() > AOctets.size()) __builtin_trap();
      } catch (const Exception&) {
      }
      ouvert->SetFichierReseau(nullptr);
      reseau->Liberer();
    }
    TFichierNetBase* fichier = lu && ARemplacement ? netBase->GetFichier() : nullptr;
    if (fichier) {
      QBuffer image;
      image.open(QIODevice::ReadWrite);
      TBinaryFormatter* destination = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &image, false);
      try {
        TRef<IErreur> erreurEcriture;
        fichier->Ecrire(destination, nullptr, erreurEcriture);
      } catch (const Exception&) {
      }
      destination->Liberer();
    }
  }
  // As the manager frees its bases: the network base first, whatever its closing raises.
  try {
    netBase->Fermer();
  } catch (...) {
  }
  netBase->Liberer();
  delete couple.BaseXi;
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
  // Nothing is written per input; a folder of its own still keeps the settings the start-up reads
  // away from the machine's.
  GDossier = std::make_unique<QTemporaryDir>();
  if (!GDossier->isValid()) __builtin_trap();
  qputenv("ORB_DOSSIER_DONNEES", GDossier->path().toUtf8());
  qputenv("ORB_REGISTRE_MACHINE", (GDossier->path() + QStringLiteral("/registre")).toUtf8());
  GInstanciateur = Creer<TInstanciateurFuzz>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray octets = QByteArray::fromRawData(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  LireCommeUneOuverture(octets, false);
  LireCommeUneOuverture(octets, true);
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
