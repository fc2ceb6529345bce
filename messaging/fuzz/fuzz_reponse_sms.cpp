// libFuzzer target: the SMS service's answer. The first byte chooses the case:
//   bit 0  the rest is a whole HTTP answer, whose body is taken as the service does;
//   bit 1  the body is unscrambled first, as an answer from the service is.
// The body is then read as the answer document by both versions of the client: the messages'
// answers, the verdict, and the date found in its text. Any input is read or refused with an
// exception of the project's, without harm.

#include "cryptage_sms.h"
#include "exceptions.h"
#include "gestionnaire_sms.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {


template <class G>
class TLecteurReponseSms : public G {
 public:
  TLecteurReponseSms() : G(true) {}
  void Lire(const QByteArray& ACorps) {
    QDomDocument document;
    this->FActif = bool(document.setContent(ACorps));
    this->FReponse = this->FActif ? document : QDomDocument();
    static TypeTabSMS tab;
    int nombre = 0;
    try {
      this->LireSMSReponse(nombre, tab);
    } catch (const Exception&) {
    }
    if (nombre < 0 || nombre > TailleTabSMS) __builtin_trap();
    CodeRetourServeurSMS code = CRSS_OK;
    QString texte;
    QDate fin;
    try {
      this->LaReponseEstOK(code, texte, fin);
    } catch (const Exception&) {
    }
    ExtraireDateDuTexte(QString::fromLatin1(ACorps));
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Kept to the end of the process: Qt's objects outlive the fuzzer's loop.
  static int argc = 1;
  static char nom[] = "fuzz_reponse_sms";
  static char* argv[] = {nom, nullptr};
  new QCoreApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  if (ATaille == 0) return 0;
  const uint8_t options = AOctets[0];
  QByteArray corps(reinterpret_cast<const char*>(AOctets + 1), qsizetype(ATaille - 1));
  if (options & 1) {
    try {
      corps = CorpsReponseHttpSms(corps);
    } catch (const Exception&) {
      return 0;
    }
  }
  if (options & 2) {
    try {
      DecrypterFluxSMS(corps);
    } catch (const Exception&) {
      return 0;
    }
  }
  TLecteurReponseSms<TGestionnaireSMSV20>().Lire(corps);
  TLecteurReponseSms<TGestionnaireSMSV30>().Lire(corps);
  return 0;
}
