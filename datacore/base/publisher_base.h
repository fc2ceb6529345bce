#pragma once
// The publishers of a base. TPublisherParametresBase announces the changes of the base's parameter
// objects on "PARAMBASE" / class name / operation + parameter name; TPublisherBaseXi adds the
// changes of the tables on "XICS" / table class name / operation / article number. Table changes
// are announced only for tables with a counted subscription (a subscription counted for nil stands
// for every table), and nothing is announced while the base is in a simulation transaction: that is
// the publisher's blocking answer (BlocageApi), which also holds the API notifications back. (The
// changes of an ordinary transaction reach the publisher only after its outermost commit.)

#include "publisher.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_map>

class TBaseXi;
class TParametresBase;
class TXi;

class TPublisherParametresBase : public TPublisherStd {
 public:
  // "PARAMBASE", the class name, then, when the operation is not cNotifGenerique, the operation's
  // text followed by the parameter name when one is given.
  static QStringList EvenementParametreBase(const TParametresBase* AParametres, TypeOperation AOperation,
                                            const QString& ANomParametre);
  void NotifierParametreBase(const TParametresBase* AParametres, TypeOperation AOperation, void* AData,
                             const QString& ANomParametre = QString());
  // Subscribes or unsubscribes the callback on that path; the publisher's answer.
  bool GestionAbonnementParametreBase(bool AAbonner, const TParametresBase* AParametres, TypeOperation AOperation,
                                      const QString& ANomParametre, const TypeCallbackNotification& ACallback);
};

// The class name of a parameter object, as its paths carry it.
QString NomClasseParametresBase(const TParametresBase* AParametres);

class TPublisherBaseXi : public TPublisherParametresBase {
 public:
  explicit TPublisherBaseXi(TBaseXi* ABase) : FBase(ABase) {}

  // The base's EstEnTransaction.
  bool GetBlocageApi() const override;

  // "XICS", the table's class name, then the operation's text when the operation is not
  // cNotifGenerique or a number is given, then the number in decimal when it is not 0.
  static QStringList EvenementTable(const TXi* ATable, TypeOperation AOperation, uint32_t ANumero);
  // Notifies that path unless BlocageApi, and only when a subscription is counted for the table or
  // for every table.
  void NotifierTable(const TXi* ATable, TypeOperation AOperation, void* AData, uint32_t ANumero = 0);

  // Subscribes (or unsubscribes) the callback on "XICS" / the table's class name ("XICS" alone for
  // nil: every table) and counts the subscription for the table when the publisher accepted it.
  bool GestionAbonnementTable(bool AAbonner, const TXi* ATable, const TypeCallbackNotification& ACallback);
  // Subscriptions counted for the table (nil: for every table).
  int32_t NombreAbonnements(const TXi* ATable) const;
  // Removes every subscriber (tables and parameters alike) and the counts.
  void ViderAbonnesBase();

  TBaseXi* Base() const { return FBase; }

 private:
  TBaseXi* FBase;
  std::unordered_map<const TXi*, int32_t> FAbonnements;
};
