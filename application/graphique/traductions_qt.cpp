/*
 * Maps Windows language numbers to Qt locale names and keeps at most one Qt translator installed,
 * held in a function-local state. ChargerTraductionsQt replaces the installed translator.
 * SuivreLangueDuProgrammePourQt loads the translation for the language module's number and
 * registers a notifiable, once, that reloads it after each module change. A post routine
 * unregisters that notifiable when the application ends.
 */
#include "traductions_qt.h"

#include "changement_de_langue.h"
#include "chaines_ressources.h"
#include "objet_interfacable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

namespace {

struct TypeEtatTraductionsQt {
  // A QPointer, so it reads null once the translator is deleted, and LangueTraductionsQt then
  // answers empty.
  QPointer<QTranslator> Traducteur;
  QString Langue;
  TRef<INotifiableChangementDeLangue> Notifiable;
};

TypeEtatTraductionsQt& EtatTraductionsQt() {
  static TypeEtatTraductionsQt etat;
  return etat;
}

void ActualiserTraductionsQt() {
  // An unreadable or unknown number gives an empty language, which only removes the installed
  // translation.
  ChargerTraductionsQt(LangueDeNumeroLocale(LireChaine(ChangementDeLangue_RS_LocaleModuleDeRessources)));
}

// Told of each change of language module: Qt's translation follows once the change is complete
// (the program's texts are routed to the new module after the notifiables are told).
class TNotifiableTraductionsQt : public TObjetInterfacable, public INotifiableChangementDeLangue {
  ORB_INTERFACES(TObjetInterfacable, INotifiableChangementDeLangue)
 public:
  TNotifiableTraductionsQt() : TObjetInterfacable(true) {}
  bool AccepterModule(TypeHandleModule) override { return true; }
  void ModuleChange(TypeHandleModule) override {
    // The zero-delay timer runs the reload from the event loop. Without an application object,
    // nothing is reloaded.
    if (QCoreApplication* application = QCoreApplication::instance())
      QTimer::singleShot(0, application, &ActualiserTraductionsQt);
  }

 protected:
  ~TNotifiableTraductionsQt() override = default;
};

void OublierTraductionsQt() {
  TypeEtatTraductionsQt& etat = EtatTraductionsQt();
  if (etat.Notifiable) TChangementDeLangue::DesenregistrerNotifiable(etat.Notifiable.get());
  etat.Notifiable = nullptr;
  etat.Langue.clear();
}

}  // namespace

QString LangueDeNumeroLocale(const QString& ANumero) {
  bool ok = false;
  const uint32_t numero = ANumero.trimmed().toUInt(&ok);
  // Zero, non-numbers and values above 16 bits give empty. Surrounding spaces are trimmed first,
  // so " 1036 " gives fr.
  if (!ok || numero == 0 || numero > 0xFFFF) return QString();
  // Where the country changes the written language, the whole number says which one.
  switch (numero) {
    case 0x0804: case 0x1004: return QStringLiteral("zh_CN");
    case 0x0404: case 0x0C04: case 0x1404: return QStringLiteral("zh_TW");
    case 0x0416: return QStringLiteral("pt_BR");
    case 0x0816: return QStringLiteral("pt_PT");
    default: break;
  }
  // Otherwise the primary language (the low ten bits).
  struct TypeLangue {
    uint32_t Primaire;
    const char* Code;
  };
  static constexpr TypeLangue langues[] = {
      {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "zh_CN"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"},
      {0x08, "el"}, {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"},    {0x0D, "he"}, {0x0E, "hu"},
      {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "nb"},    {0x15, "pl"}, {0x16, "pt"},
      {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"}, {0x1B, "sk"}, {0x1D, "sv"},    {0x1F, "tr"}, {0x22, "uk"},
      {0x24, "sl"}, {0x26, "lv"}, {0x29, "fa"}};
  // Worked: 3084 is 0x0C0C, whose low ten bits are 0x0C, so fr. 1151 is 0x047F, whose primary 0x7F
  // is not listed, so empty.
  const uint32_t primaire = numero & 0x3FF;
  for (const TypeLangue& l : langues)
    if (l.Primaire == primaire) return QString::fromLatin1(l.Code);
  return QString();
}

bool ChargerTraductionsQt(const QString& ALangue, const QString& ADossier) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  TypeEtatTraductionsQt& etat = EtatTraductionsQt();
  // Asking again for the installed language keeps the translator as it is and answers true.
  if (!ALangue.isEmpty() && ALangue == etat.Langue && etat.Traducteur) return true;
  if (etat.Traducteur) {
    QCoreApplication::removeTranslator(etat.Traducteur);
    delete etat.Traducteur.data();
  }
  etat.Langue.clear();
  // The language is cleared before loading, so a failed load leaves no translation and an empty
  // language.
  if (ALangue.isEmpty()) return false;
  const QString dossier = ADossier.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : ADossier;
  // Parented to the application. load looks for the qtbase file for that locale in the folder, and
  // on a failed load or install the translator is deleted at once.
  auto* traducteur = new QTranslator(application);
  if (!traducteur->load(QLocale(ALangue), QStringLiteral("qtbase"), QStringLiteral("_"), dossier) ||
      !QCoreApplication::installTranslator(traducteur)) {
    delete traducteur;
    return false;
  }
  etat.Traducteur = traducteur;
  etat.Langue = ALangue;
  return true;
}

QString LangueTraductionsQt() {
  const TypeEtatTraductionsQt& etat = EtatTraductionsQt();
  return etat.Traducteur ? etat.Langue : QString();
}

void SuivreLangueDuProgrammePourQt() {
  if (QCoreApplication::instance() == nullptr) return;
  ActualiserTraductionsQt();
  TypeEtatTraductionsQt& etat = EtatTraductionsQt();
  // A second call only reloads the translation; the notifiable and its post routine are created
  // once.
  if (etat.Notifiable) return;
  etat.Notifiable = TRef<INotifiableChangementDeLangue>(Creer<TNotifiableTraductionsQt>());
  TChangementDeLangue::EnregistrerNotifiable(etat.Notifiable.get());
  // Taken out of the list of notifiables when the application ends.
  qAddPostRoutine(&OublierTraductionsQt);
}
