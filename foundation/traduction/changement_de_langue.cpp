/*
 * Chooses, refreshes and loads the language resource module named in Config.lng in the languages
 * directory, then tells the registered notifiables. Impl lazily builds one
 * TImplChangementDeLangue, which reads Config.lng once and caches it, and registers a finalisation
 * that discards it. ChargerModuleDeRessources runs in a fixed order: optional HTTP update through
 * TModuleDeRessources, loading, a check of the CHAINES resource, acceptance by every notifiable,
 * attachment to every loaded module, and only then ModuleChange. Notifiables live in a list that
 * is allocated on first registration and dropped when emptied. InstallerModuleFrancais writes the
 * built-in catalogue and a Config.lng that points at it.
 */
#include "changement_de_langue.h"

#include "chemins.h"
#include "classe_finalisable.h"
#include "client_http.h"
#include "crypto.h"
#include "format.h"
#include "journal_evenements.h"
#include "lecture_bornee.h"
#include "page_code_ansi.h"
#include "table_traductions.h"
#include "trace.h"
#include "traduction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <memory>

namespace {

// A Config.lng larger than this counts as absent, and the same bound caps the read itself.
constexpr qint64 TailleMaximaleConfig = 1024 * 1024;
// Config.lng is split and searched on CR LF. Configuration turns a lone LF into this sequence, so
// every lookup can rely on it.
const QString FinLigne = QStringLiteral("\r\n");

// ---------------------------------------------------------------------------------------------
// Notifiables

std::unique_ptr<std::vector<TRef<INotifiableChangementDeLangue>>>& Notifiables() {
  // A null pointer stands for an empty list: Ajouter allocates the list and Retirer resets it once
  // it empties.
  static std::unique_ptr<std::vector<TRef<INotifiableChangementDeLangue>>> liste;
  return liste;
}

// ---------------------------------------------------------------------------------------------
// Config.lng

struct TypeEtatLangues {
  std::unique_ptr<TImplChangementDeLangue> Impl;
  // Keeps the finalisation from being registered again when Impl is rebuilt after
  // OublierConfiguration. Only Finaliser clears it.
  bool Inscrit = false;
};
TypeEtatLangues& EtatLangues() {
  static TypeEtatLangues etat;
  return etat;
}

TImplChangementDeLangue& Impl() {
  TypeEtatLangues& e = EtatLangues();
  if (!e.Impl) {
    // The languages directory is fixed per Impl, so a changed ORB_REPERTOIRE_LANGUES or Config.lng
    // is seen only after OublierConfiguration or Finaliser discards this one.
    e.Impl = std::make_unique<TImplChangementDeLangue>(TChangementDeLangue::RepertoireLangues());
    if (!e.Inscrit) {
      e.Inscrit = true;
      TClasseFinalisable::InscrireFinalisation({"TChangementDeLangue", &TChangementDeLangue::Finaliser});
    }
  }
  return *e.Impl;
}

QString AvecSeparateur(const QString& ARepertoire) {
  return ARepertoire.endsWith(u'/') ? ARepertoire : ARepertoire + u'/';
}

}  // namespace

void JournaliserTraduction(const QString& APriorite, const QString& AInfos, const QString& ADetail) {
  // The module is loaded before the program's journal exists: what it reports waits for it.
  JournaliserDesQuePossible(QStringLiteral("Application"), APriorite, AInfos, ADetail);
}

bool EstNomModuleValide(const QString& ANom) {
  // A module name is joined directly to the languages directory. Names such as '..', 'sous/mod' or
  // one holding a control character are therefore refused.
  if (ANom.isEmpty() || ANom == QLatin1String(".") || ANom == QLatin1String("..")) return false;
  for (QChar c : ANom)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TListeNotifiables

bool TListeNotifiables::Ajouter(INotifiableChangementDeLangue* ANotifiable) {
  if (!ANotifiable) return false;
  auto& liste = Notifiables();
  if (!liste) liste = std::make_unique<std::vector<TRef<INotifiableChangementDeLangue>>>();
  // Registering a pointer that is already in the list returns false and keeps the single entry.
  for (const auto& n : *liste)
    if (n.get() == ANotifiable) return false;
  liste->emplace_back(ANotifiable);
  return true;
}

bool TListeNotifiables::Retirer(INotifiableChangementDeLangue* ANotifiable) {
  auto& liste = Notifiables();
  if (!liste || !ANotifiable) return false;
  for (auto it = liste->begin(); it != liste->end(); ++it) {
    if (it->get() != ANotifiable) continue;
    // The reference goes after the list is updated (and freed when empty).
    TRef<INotifiableChangementDeLangue> retire = std::move(*it);
    liste->erase(it);
    if (liste->empty()) liste.reset();
    return true;
  }
  return false;
}

std::vector<TRef<INotifiableChangementDeLangue>> TListeNotifiables::Liste() {
  const auto& liste = Notifiables();
  // Gives an empty vector when nothing is registered.
  return liste ? *liste : std::vector<TRef<INotifiableChangementDeLangue>>();
}

// ---------------------------------------------------------------------------------------------
// TModuleDeRessources

TModuleDeRessources::TModuleDeRessources(const QString& ANomFichier, TCustomTraceur* ATraceur)
    : FNomFichier(ANomFichier), FTraceur(ATraceur) {}

TModuleDeRessources::~TModuleDeRessources() {
  // Only a handle still cached here is freed. A handle given out by Handle(true) belongs to the
  // caller.
  if (FDernierHandle) TModulesRessources::Liberer(FDernierHandle);
}

// The file is loaded on first use and cached. With AAppelantProprietaire the cache is cleared, so
// the destructor will not free the handle the caller now owns, and the next call loads the file
// again.
TypeHandleModule TModuleDeRessources::Handle(bool AAppelantProprietaire) {
  if (!FDernierHandle) FDernierHandle = TModulesRessources::Charger(FNomFichier);
  const TypeHandleModule h = FDernierHandle;
  if (AAppelantProprietaire) FDernierHandle = 0;
  return h;
}

void TModuleDeRessources::AttacherATousLesModules() {
  TCustomTraceur::TracerChaine(FTraceur, QStringLiteral("Chargement de ") + FNomFichier);
  // Each listed module gets its own load of the file. The resource module it used before is freed,
  // unless that handle is the module itself.
  for (TypeHandleModule m : TModulesRessources::ListeModules()) {
    const TypeHandleModule h = TModulesRessources::Charger(FNomFichier);
    // A load that fails leaves this module attached as it was.
    if (!h) continue;
    const TypeHandleModule precedent = TModulesRessources::ModuleRessources(m);
    if (precedent != m) TModulesRessources::Liberer(precedent);
    TModulesRessources::AttacherModuleRessources(m, h);
  }
}

bool TModuleDeRessources::MettreAJour(const QString& AUrlBase) {
  // Only the file name is appended to the base, so AUrlBase must end with '/': a base ending in
  // 'lng/' and module 'C:/x/fr.res' give a URL ending in 'lng/fr.res'.
  const QString fichier = QFileInfo(FNomFichier).fileName();
  TypeUrlDecomposee url;
  const bool urlValide = url.TrySetUrlComplete(AUrlBase + fichier);
  TCustomTraceur::TracerChaine(FTraceur, QStringLiteral("Mise à jour de ") + fichier + QStringLiteral(" depuis ") +
                                             (urlValide ? url.UrlSansIdentifiants() : QString()));
  bool aJour = false;
  QString erreur;
  try {
    // Every failure is thrown and caught below, so a single path traces it and logs it.
    if (!urlValide) throw EExceptionWinhttp(ERREUR_HTTP_URL_INVALIDE);
    TClientHttp client(nullptr, url.NomServeur, url.PortIp);
    auto obtenir = [&](TRequeteHttp& ARequete, const QString& AEntetes) {
      ARequete.DefinirDelaiMaximal(TChangementDeLangue::DelaiMiseAJour());
      ARequete.DefinirTailleMaximale(TailleMaximaleModuleRessources);
      ARequete.Executer(QByteArray(), AEntetes);
    };
    // A module already here is compared with the checksum published beside it, asked with the
    // URL's credentials (the client sends them only over https); a missing module is fetched.
    if (QFileInfo::exists(FNomFichier)) {
      // The checksum is asked for at the module's path with '.md5' inserted before ExtraInfo.
      const QString cheminMD5 = url.ParamUrl + QStringLiteral(".md5") + url.ExtraInfo;
      TRequeteHttp requeteMD5(client, QStringLiteral("GET"), cheminMD5, url.Https);
      obtenir(requeteMD5, url.AutentificationBasique());
      // Any status other than 200, or a local file that cannot be opened, leaves aJour false and
      // leads to a full download.
      if (requeteMD5.StrStatutReponse() == QLatin1String("200")) {
        QFile local(FNomFichier);
        if (local.open(QIODevice::ReadOnly)) {
          TypeHachageMD5 hachage;
          HacherFluxMD5(&local, hachage);
          // The whole answer is the checksum: a line break after it does not match.
          aJour = AnsiVersTexte(requeteMD5.Reponse()).compare(HachageEnHexa(hachage), Qt::CaseInsensitive) == 0;
        }
      }
      TCustomTraceur::TracerChaine(FTraceur, fichier + (aJour ? QStringLiteral(" MD5 OK, pas de MAJ")
                                                              : QStringLiteral(" MD5 invalide, mise à jour nécessaire")));
    }
    if (!aJour) {
      const QString chemin = url.ParamUrl + url.ExtraInfo;
      TRequeteHttp requete(client, QStringLiteral("GET"), chemin, url.Https);
      obtenir(requete, QString());
      if (requete.StrStatutReponse() != QLatin1String("200"))
        throw Exception(QStringLiteral("HTTP ") + requete.StrStatutReponse());
      const QByteArray corps = requete.Reponse();
      // Something that is not a module (an error page, a cut answer) never replaces one.
      const QString defaut = DefautModuleChaines(corps);
      if (!defaut.isEmpty()) throw Exception(defaut);
      // Written beside the old module, then renamed over it: a failure leaves the old one whole.
      QSaveFile sortie(FNomFichier);
      // Every byte must be written and the commit must succeed. Otherwise the old file stays and
      // the error text is thrown.
      if (!sortie.open(QIODevice::WriteOnly) || sortie.write(corps) != corps.size() || !sortie.commit())
        throw Exception(sortie.errorString());
      aJour = true;
      // Over http nothing says where the module came from: the administrator is told.
      if (!url.Https)
        JournaliserTraduction(LireChaine(PrioriteWarning), Format(LireChaine(ChangementDeLangue_RS_ModuleNonAuthentifie),
                                                                  fichier, url.UrlSansIdentifiants()));
    }
  } catch (const std::exception& e) {
    // The message of a caught std::exception becomes the detail of the warning logged below.
    erreur = QString::fromUtf8(e.what());
  }
  TCustomTraceur::TracerChaine(FTraceur, aJour ? fichier + QStringLiteral(" est à jour")
                                               : QStringLiteral("Échec de la mise à jour de ") + fichier);
  if (!aJour)
    JournaliserTraduction(LireChaine(PrioriteWarning),
                          Format(LireChaine(ChangementDeLangue_RS_EchecMiseAJour), fichier, erreur));
  return aJour;
}

// ---------------------------------------------------------------------------------------------
// TImplChangementDeLangue

TImplChangementDeLangue::TImplChangementDeLangue(const QString& ARepertoire) : FRepertoire(AvecSeparateur(ARepertoire)) {}

const QString& TImplChangementDeLangue::Configuration() {
  // The file is read only once. Later calls, even after a failed read, return the cached text,
  // which is empty when the file is absent.
  if (FLu) return FConfiguration;
  FLu = true;
  QFile f(FRepertoire + QStringLiteral("Config.lng"));
  // The size is checked before reading and the read is capped too. A file that changes size
  // meanwhile fails the comparison below.
  if (!f.open(QIODevice::ReadOnly) || f.size() > TailleMaximaleConfig) return FConfiguration;
  const QByteArray octets = plateforme::LireAuPlus(f, TailleMaximaleConfig);
  // A file that cannot be read wholly counts as absent.
  if (f.error() != QFileDevice::NoError || octets.size() != f.size()) return FConfiguration;
  FConfiguration = AnsiVersTexte(octets);
  // Lines end with CR LF; a file written with Linux line ends (LF alone) says the same.
  FConfiguration.replace(FinLigne, QStringLiteral("\n"));
  FConfiguration.replace(u'\n', FinLigne);
  return FConfiguration;
}

QString TImplChangementDeLangue::CheminMiseAJour() {
  const QString& config = Configuration();
  // The leading CR LF makes the key match only at the start of a line, never as the tail of
  // another key.
  const QString cle = FinLigne + QStringLiteral("CheminMiseAJour=");
  const qsizetype p = config.indexOf(cle);
  if (p < 0) return QString();
  const qsizetype debut = p + cle.size();
  const qsizetype fin = config.indexOf(FinLigne, debut);
  // With no CR LF after the value (the last line), a length of -1 takes the rest of the text.
  return config.mid(debut, fin < 0 ? -1 : fin - debut);
}

bool TImplChangementDeLangue::MenuChangementDeLangueAutorise() {
  return Configuration().contains(FinLigne + QStringLiteral("MenuChangementDeLangue=Visible"));
}

QString TImplChangementDeLangue::NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll) {
  const QString& config = Configuration();
  // An empty or unreadable Config.lng yields an empty name rather than the exception below.
  if (config.isEmpty()) return QString();
  QString langue;
  QString langueEtPays;
  if (!ALocale.isEmpty()) {
    // For locale 'fr_CA' the keys accepted are 'fr-CA', 'fr' and 'Defaut'.
    const QLocale locale(ALocale);
    langue = QLocale::languageToCode(locale.language());
    langueEtPays = langue + u'-' + QLocale::territoryToCode(locale.territory());
  }
  const bool avecMiseAJour = !CheminMiseAJour().isEmpty();
  // Lines are tried in file order and the first acceptable one wins, whatever its key. A 'Defaut'
  // line placed before 'fr' is therefore chosen for French too.
  for (const QString& ligne : config.split(FinLigne)) {
    const qsizetype egal = ligne.indexOf(u'=');
    if (egal < 0) continue;
    const QString cle = ligne.left(egal);
    if (cle != langueEtPays && cle != langue && cle != QLatin1String("Defaut")) continue;
    const QString valeur = ligne.mid(egal + 1);
    if (!EstNomModuleValide(valeur)) {
      JournaliserTraduction(LireChaine(PrioriteWarning), Format(LireChaine(ChangementDeLangue_RS_NomModuleRefuse), valeur));
      continue;
    }
    const QString candidat = FRepertoire + valeur;
    // With an update path configured, the file need not exist yet, because
    // ChargerModuleDeRessources may download it first.
    if (!AAvecVerifPresenceDll || QFileInfo(candidat).isFile() || avecMiseAJour) return candidat;
  }
  // Reached when no line fits, including when each matching line named a refused name or a missing
  // file.
  throw EExceptionConfigLangue(LireChaine(ChangementDeLangue_RS_ConfigIncorrecte));
}

// ---------------------------------------------------------------------------------------------
// TChangementDeLangue

namespace {
int& Delai() {
  // Starting value of DelaiMiseAJour, which MettreAJour gives to each request's
  // DefinirDelaiMaximal.
  static int delai = 30000;
  return delai;
}
}  // namespace

QString TChangementDeLangue::NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll) {
  // Impl is built on first use. The call throws EExceptionConfigLangue when Config.lng names no
  // usable module.
  return Impl().NomModulePourLaLocale(ALocale, AAvecVerifPresenceDll);
}

bool TChangementDeLangue::ChargerModuleDeRessources(const QString& AFichierRessources, TCustomTraceur* ATraceur) {
  TModuleDeRessources module(AFichierRessources, ATraceur);
  const QString miseAJour = Impl().CheminMiseAJour();
  // A failed update never stops the load: the module already on disk, if there is one, is used.
  if (!miseAJour.isEmpty()) {
    try {
      module.MettreAJour(miseAJour);
    } catch (...) {
    }
  }
  // Handle(false) leaves h owned by module, which frees it on return. The modules keep the
  // separate loads made by AttacherATousLesModules.
  const TypeHandleModule h = module.Handle(false);
  if (!h) {
    JournaliserTraduction(LireChaine(PrioriteErreur),
                          Format(LireChaine(Traduction_RS_ModuleRefuse), AFichierRessources,
                                 QStringLiteral("fichier absent, illisible ou trop grand")));
    return false;
  }
  // A file that holds no text, or that is cut short, is no module, whoever listens: otherwise the
  // program would go on with the built-in texts, or with part of the module's, and nobody would
  // know.
  const QString defaut =
      DefautModuleChaines(TModulesRessources::Ressource(h, QStringLiteral("CHAINES")).value_or(QByteArray()));
  if (!defaut.isEmpty()) {
    JournaliserTraduction(LireChaine(PrioriteErreur),
                          Format(LireChaine(Traduction_RS_ModuleRefuse), AFichierRessources, defaut));
    return false;
  }
  // Work on a copy: a notifiable may register or unregister while it is called.
  const std::vector<TRef<INotifiableChangementDeLangue>> notifiables = TListeNotifiables::Liste();
  for (const auto& n : notifiables) {
    // A notifiable that throws counts as refusing. One refusal stops the load before anything is
    // attached, and the notifiables after it are not asked.
    bool accepte = false;
    try {
      accepte = n->AccepterModule(h);
    } catch (const std::exception& e) {
      JournaliserTraduction(LireChaine(PrioriteErreur),
                            Format(LireChaine(ChangementDeLangue_RS_EchecNotification), QString::fromUtf8(e.what())));
    }
    if (!accepte) return false;
  }
  // Reached only once every notifiable has accepted h.
  module.AttacherATousLesModules();
  // Every notifiable hears of the change, even when one before it fails.
  for (const auto& n : notifiables) {
    try {
      n->ModuleChange(h);
    } catch (const std::exception& e) {
      JournaliserTraduction(LireChaine(PrioriteErreur),
                            Format(LireChaine(ChangementDeLangue_RS_EchecNotification), QString::fromUtf8(e.what())));
    }
  }
  return true;
}

bool TChangementDeLangue::ChargerModuleDeRessourcesLocale(const QString& ALocale, TCustomTraceur* ATraceur) {
  // With true, names of missing files are skipped. An EExceptionConfigLangue is not caught here
  // and reaches the caller.
  const QString fichier = NomModulePourLaLocale(ALocale, true);
  return !fichier.isEmpty() && ChargerModuleDeRessources(fichier, ATraceur);
}

bool TChangementDeLangue::EnregistrerNotifiable(INotifiableChangementDeLangue* ANotifiable) {
  return TListeNotifiables::Ajouter(ANotifiable);
}

bool TChangementDeLangue::DesenregistrerNotifiable(INotifiableChangementDeLangue* ANotifiable) {
  return TListeNotifiables::Retirer(ANotifiable);
}

bool TChangementDeLangue::MenuChangementDeLangueAutorise() { return Impl().MenuChangementDeLangueAutorise(); }

QString TChangementDeLangue::RepertoireLangues() {
  const QString d = qEnvironmentVariable("ORB_REPERTOIRE_LANGUES");
  // The environment variable overrides the executable's directory, and only its value is given a
  // trailing '/' here.
  return d.isEmpty() ? RepertoireExecutable() : AvecSeparateur(d);
}

// The next call through Impl rereads Config.lng. The finalisation stays registered, since Inscrit
// is kept.
void TChangementDeLangue::OublierConfiguration() { EtatLangues().Impl.reset(); }

void TChangementDeLangue::Finaliser() {
  EtatLangues().Impl.reset();
  EtatLangues().Inscrit = false;
}

int TChangementDeLangue::DelaiMiseAJour() { return Delai(); }
// Values below 1 are raised to 1.
void TChangementDeLangue::DefinirDelaiMiseAJour(int ADelai) { Delai() = ADelai < 1 ? 1 : ADelai; }

bool InstallerModuleFrancais(const QString& ARepertoire, const QString& ANomModule) {
  if (!EstNomModuleValide(ANomModule) || !QDir().mkpath(ARepertoire)) return false;
  const QString dossier = AvecSeparateur(ARepertoire);
  auto ecrire = [](const QString& AChemin, const QByteArray& AOctets) {
    QSaveFile f(AChemin);
    return f.open(QIODevice::WriteOnly) && f.write(AOctets) == AOctets.size() && f.commit();
  };
  // The module is written before Config.lng, and && stops at the first failure. Config.lng,
  // holding 'Defaut=<name>' and CR LF, is therefore written only after its module was committed,
  // and its one line matches any locale.
  return ecrire(dossier + ANomModule, TexteChainesDuCatalogue()) &&
         ecrire(dossier + QStringLiteral("Config.lng"), TexteVersAnsi(QStringLiteral("Defaut=") + ANomModule + FinLigne));
}
