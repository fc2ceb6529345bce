// The integer edit (typed length limited by the bounds, refused characters beeped and dropped,
// invalid texts reset to the value, the text rewritten on leaving) and the port rules against the
// system's services database, with their messages.

#include "dictionnaire_extensions.h"
#include "edit_entier.h"
#include "pile_gestion_message_simple.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace {

TEST(EditEntier, LongueurSelonLesBornes) {
  struct Cas {
    int32_t Min, Max;
    const char* Texte;
    bool Valide;
  };
  const Cas cas[] = {
      {0, 0, "123456789012", true},  // no bounds
      {1, 99999, "99999", true},     {1, 99999, "123456", false}, {1, 999, "000", true},
      {1, 999, "0001", false},       {-50, 100, "-12", true},     {-50, 100, "-123", false},
      {-50, 100, "123", true},       {-50, 100, "1234", false},   {-500, -10, "-500", true},
      {-500, -10, "-5000", false},   {1, 9, "-", true},           {1, 9, "a12", true},  // not an integer: no limit
  };
  TVmEditEntier e;
  for (const Cas& c : cas) {
    e.SetBornes(true, c.Min, c.Max);
    EXPECT_EQ(e.LongueurValide(QString::fromLatin1(c.Texte)), c.Valide) << c.Min << ".." << c.Max << " " << c.Texte;
  }
}

TEST(EditEntier, FrappeFiltreeEtValeur) {
  struct Cas {
    bool Negatif;
    int32_t Min, Max;
    const char* Frappe;
    const char* Texte;
    int32_t Valeur;
    int Bips;
  };
  const Cas cas[] = {
      {false, 0, 0, "007", "007", 7, 0},
      {false, 0, 0, "-5", "5", 5, 1},        // minus not allowed
      {true, -100, 100, "-5-", "-5", -5, 1},  // a second minus
      {true, 0, 0, "5-", "5", 5, 1},          // minus anywhere but first
      {true, 0, 100, "-1", "1", 1, 1},        // bounds from 0: negatives refused
      {false, 1, 99, "1234", "12", 12, 2},    // at most two digits
      {false, 0, 0, "1a2", "12", 12, 1},
  };
  for (const Cas& c : cas) {
    TVmEditEntier e;
    int bips = 0;
    e.Bip = [&] { ++bips; };
    e.SetBornes(c.Negatif, c.Min, c.Max);
    QTest::keyClicks(&e, QString::fromLatin1(c.Frappe));
    EXPECT_EQ(e.text(), QString::fromLatin1(c.Texte)) << c.Frappe;
    EXPECT_EQ(e.Valeur, c.Valeur) << c.Frappe;
    EXPECT_EQ(bips, c.Bips) << c.Frappe;
  }
}

TEST(EditEntier, TexteRemisEtReecrit) {
  TVmEditEntier e;
  int changes = 0;
  QObject::connect(&e, &TVmEditEntier::Change, [&] { ++changes; });
  e.SetValeur(5);
  EXPECT_EQ(changes, 0);  // the control's own rewrite
  // Deleting the only digit brings it back at once.
  e.setCursorPosition(1);
  QTest::keyClick(&e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), QStringLiteral("5"));
  EXPECT_EQ(changes, 1);
  // A pasted text that is not an integer is reset to the value.
  e.setText(QStringLiteral("12ab"));
  EXPECT_EQ(e.text(), QStringLiteral("5"));
  // With an empty text allowed, it means 0.
  e.VideAutorise = true;
  e.clear();
  EXPECT_EQ(e.Valeur, 0);
  EXPECT_TRUE(e.EstVide());
  // A lone minus keeps the value; leaving drops it and the leading zeros.
  e.NegatifAutorise = true;
  e.SetValeur(-3);
  e.setText(QStringLiteral("-"));
  EXPECT_EQ(e.Valeur, -3);
  QFocusEvent sortie(QEvent::FocusOut);
  QApplication::sendEvent(&e, &sortie);
  EXPECT_EQ(e.text(), QStringLiteral("-3"));
  e.setText(QStringLiteral("0042"));
  QApplication::sendEvent(&e, &sortie);
  EXPECT_EQ(e.text(), QStringLiteral("42"));
  // The placeholder stands for no value and stays on leaving.
  e.AfficherTexteIndefini(QStringLiteral("Aucun"));
  EXPECT_EQ(e.Valeur, 0);
  EXPECT_TRUE(e.AfficheTexteIndefini());
  QApplication::sendEvent(&e, &sortie);
  EXPECT_EQ(e.text(), QStringLiteral("Aucun"));
  EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(EditEntier, BornesEtNegatifs) {
  TVmEditEntier e;
  e.SetBornes(true, 0, 100);
  EXPECT_FALSE(e.NegatifAutorise);
  e.SetBornes(true, 0, 0);
  EXPECT_TRUE(e.NegatifAutorise);
  e.SetBornes(true, -10, 10);
  e.Valeur = -11;
  EXPECT_FALSE(e.ValeurDansBornes());
  e.Valeur = 10;
  EXPECT_TRUE(e.ValeurDansBornes());
}

// The port of a service in the system's services file, read independently of the resolver.
int PortDansFichierServices(const QString& ANom, const QString& AProtocole) {
  QFile f(QStringLiteral("/etc/services"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QRegularExpression ligne(QStringLiteral("^(\\S+)\\s+(\\d+)/(\\w+)(.*)$"));
  while (!f.atEnd()) {
    const QString l = QString::fromLatin1(f.readLine()).section(QLatin1Char('#'), 0, 0).trimmed();
    const QRegularExpressionMatch m = ligne.match(l);
    if (!m.hasMatch() || m.captured(3) != AProtocole) continue;
    if (m.captured(1) == ANom || m.captured(4).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(ANom))
      return m.captured(2).toInt();
  }
  return -1;
}

TEST(PortSaisi, ClassesContreLaBaseDesServices) {
  const int http = PortDansFichierServices(QStringLiteral("http"), QStringLiteral("tcp"));
  if (http < 0) GTEST_SKIP() << "no services database (netbase)";
  struct Cas {
    const char* Texte;
    int Protocole;
    int Classe;
    int32_t Port;
  };
  const Cas cas[] = {{"49300", 1, 0, 49300}, {"80", 1, 3, 80},      {"70000", 1, 2, 70000}, {"0", 1, 2, 0},
                     {"-1", 0, 2, -1},       {"65535", 0, 0, 65535}, {"49151", 1, 3, 49151}, {"zzzorb", 1, 1, 0},
                     {"http", 1, 3, http},   {"99999999999", 1, 2, 0}, {"-99999999999", 0, 2, 0},
                     {"4294967376", 1, 2, 0}};  // a number too large for any integer is no service name
  for (const Cas& c : cas) {
    int32_t port = -99;
    EXPECT_EQ(ClasserPort(QString::fromLatin1(c.Texte), c.Protocole, port), c.Classe) << c.Texte;
    EXPECT_EQ(port, c.Port) << c.Texte;
  }
}

TEST(PortSaisi, RechercheReprisAvecLeNumeroDuProtocole) {
  QStringList demandes;
  DefinirRechercheServicePort([&](const QString& n, const QString& p) -> std::optional<uint16_t> {
    demandes << n + QLatin1Char('/') + p;
    if (p == QStringLiteral("6")) return htons(50000);
    return std::nullopt;
  });
  int32_t port = 0;
  EXPECT_EQ(ClasserPort(QStringLiteral("orbalis"), 1, port), 0);
  EXPECT_EQ(port, 50000);
  EXPECT_EQ(ClasserPort(QStringLiteral("orbalis"), 0, port), 1);
  EXPECT_EQ(ClasserPort(QStringLiteral("orbalis"), 2, port), 1);  // no protocol: looked up once
  EXPECT_EQ(demandes, (QStringList{"orbalis/tcp", "orbalis/6", "orbalis/udp", "orbalis/17", "orbalis/"}));
  DefinirRechercheServicePort({});
}

class PortMessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  PortMessagesEnregistres() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t ABoutons,
                          QObject*, bool, bool ABloquant) override {
    Messages << QStringLiteral("%1|%2|%3|%4|%5").arg(AMessage, ATitre).arg(AType).arg(ABoutons).arg(ABloquant);
    return mrOk;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~PortMessagesEnregistres() override = default;
};

TEST(PortSaisi, MessagesDuControle) {
  auto messages = TRef<PortMessagesEnregistres>(Creer<PortMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(messages.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  DefinirRechercheServicePort([](const QString&, const QString&) { return std::optional<uint16_t>(); });
  struct Cas {
    const char* Texte;
    int Protocole;
    bool Modal;
    bool Rendu;
    QString Message;
  };
  const Cas cas[] = {
      {"50000", 1, true, true, {}},
      {"zzz", 1, true, true,
       QStringLiteral("Impossible de trouver le service zzz. Vérifier l'orthographe ou définir le service.||0|8|1")},
      {"70000", 1, false, false, QStringLiteral("70000 n'est pas un numéro de port valide.||0|8|0")},
      {"99999999999", 1, true, false, QStringLiteral("99999999999 n'est pas un numéro de port valide.||0|8|1")},
      {"21", 1, true, true,
       QStringLiteral("21 est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de "
                      "compatibilité avec d'autres applications.||0|8|1")},
      // A UDP port is not called a TCP one; still accepted after the warning.
      {"23049", 0, true, true,
       QStringLiteral("23049 est un numéro de port UDP réservé. Il est possible que cela pose des problèmes de "
                      "compatibilité avec d'autres applications.||0|8|1")},
  };
  for (const Cas& c : cas) {
    messages->Messages.clear();
    EXPECT_EQ(ControlerPort(QString::fromLatin1(c.Texte), c.Protocole, c.Modal), c.Rendu) << c.Texte;
    EXPECT_EQ(messages->Messages, c.Message.isEmpty() ? QStringList() : QStringList{c.Message}) << c.Texte;
  }
  DefinirRechercheServicePort({});
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

}  // namespace
