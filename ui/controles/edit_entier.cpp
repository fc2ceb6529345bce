/*
 * Implements the integer edit and the port check. A typed printable key is tested on the text as
 * it would become and refused with Bip when it fails. Every other change reaches TexteChange,
 * which stores the parsed number in Valeur or puts the last valid value back. ReecrireTexte raises
 * MiseAJourInterne around its own setText, so TexteChange ignores those rewrites. ClasserPort
 * turns a text into a port, either as a decimal number or by a service-name lookup, and
 * ControlerPort shows the message for the class.
 */
#include "edit_entier.h"

#include "pile_gestion_message_simple.h"

#include <QApplication>
#include <QKeyEvent>

#include <arpa/inet.h>
#include <netdb.h>

#include <array>

namespace {

const QString EditEntierCaracteres = QStringLiteral("01234567890-");

// Digits, after an optional minus sign.
bool EditEntierChiffres(const QString& ATexte) {
  // A leading minus is skipped, so "-" alone and "" have no digits left and fail; "-12" passes.
  const int debut = ATexte.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (ATexte.size() <= debut) return false;
  for (int i = debut; i < ATexte.size(); ++i)
    if (ATexte[i] < QLatin1Char('0') || ATexte[i] > QLatin1Char('9')) return false;
  return true;
}

std::optional<uint16_t> EditEntierServiceSysteme(const QString& ANom, const QString& AProtocole) {
  const QByteArray nom = ANom.toLocal8Bit(), protocole = AProtocole.toLocal8Bit();
  // The names go to C functions as NUL-terminated strings, so an embedded NUL would cut them short
  // and is refused instead.
  if (nom.isEmpty() || nom.contains('\0') || protocole.contains('\0')) return std::nullopt;
  servent entree{};
  servent* resultat = nullptr;
  std::array<char, 4096> tampon{};
  // An empty protocol is passed as a null pointer, which lets the C library match the name under
  // any protocol. Any failure, including a buffer too small for the entry, gives no port.
  if (::getservbyname_r(nom.constData(), protocole.isEmpty() ? nullptr : protocole.constData(), &entree,
                        tampon.data(), tampon.size(), &resultat) != 0 ||
      resultat == nullptr)
    return std::nullopt;
  // s_port holds the port in network byte order; the cast keeps those 16 bits, and ClasserPort
  // swaps them to host order.
  return static_cast<uint16_t>(resultat->s_port);
}

TRechercheServicePort& EditEntierRecherche() {
  // Shared by every caller; it stays empty, meaning the system lookup, until
  // DefinirRechercheServicePort stores a function.
  static TRechercheServicePort recherche;
  return recherche;
}

}  // namespace

void DeclarerChainesEditEntier() {
  TCatalogueChaines::Declarer(
      {&VclSaisiePort_RS_ServiceNonTrouve, &VclSaisiePort_RS_PortInvalide, &VclSaisiePort_RS_PortReserve,
       &VclSaisiePort_RS_PortReserveUdp});
}

std::optional<int32_t> ConvertirEntierDecimal(const QString& ATexte) {
  // Only an optional minus followed by digits gets as far as the conversion, so "+5", " 5" and
  // "5x" are refused. Texts over 40 characters are refused at once.
  if (ATexte.size() > 40 || !EditEntierChiffres(ATexte)) return std::nullopt;
  bool ok = false;
  const qlonglong v = ATexte.toLongLong(&ok);
  // The 64-bit result is range-checked, so "3000000000" gives nothing rather than a wrapped value.
  if (!ok || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

TVmEditEntier::TVmEditEntier(QWidget* AParent) : QLineEdit(AParent), Bip([] { QApplication::beep(); }) {
  setAlignment(Qt::AlignRight);
  connect(this, &QLineEdit::textChanged, this, [this] { TexteChange(); });
}

void TVmEditEntier::ReecrireTexte(const QString& ATexte) {
  // The destructor clears the flag on every exit from this function, even when setText throws, so
  // later user edits are never ignored.
  struct Garde {
    bool& Drapeau;
    ~Garde() { Drapeau = false; }
  } garde{MiseAJourInterne};
  MiseAJourInterne = true;
  setText(ATexte);
}

void TVmEditEntier::SetValeur(int32_t AValeur) {
  Valeur = AValeur;
  ReecrireTexte(QString::number(AValeur));
}

void TVmEditEntier::SetBornes(bool ANegatifAutorise, int32_t AMinimum, int32_t AMaximum) {
  NegatifAutorise = ANegatifAutorise;
  Minimum = AMinimum;
  Maximum = AMaximum;
  // Non-negative bounds forbid the minus whatever was asked: (true, 0, 10) leaves negatives off.
  // With equal bounds (no bounds) the request stands.
  if (AMinimum >= 0 && AMinimum != AMaximum) NegatifAutorise = false;
}

void TVmEditEntier::AfficherTexteIndefini(const QString& ATexte) {
  if (!ATexte.isEmpty()) TexteIndefini = ATexte;
  Valeur = 0;
  ReecrireTexte(TexteIndefini);
}

bool TVmEditEntier::CaractereAutorise(QChar ACaractere) const {
  if (ACaractere >= QLatin1Char('0') && ACaractere <= QLatin1Char('9')) return true;
  if (ACaractere != QLatin1Char('-') || !NegatifAutorise) return false;
  QString reste = text();
  // The selected text is about to be replaced, so a minus inside the selection does not count
  // against a new one.
  if (hasSelectedText()) reste.remove(selectionStart(), selectedText().size());
  return !reste.contains(QLatin1Char('-'));
}

bool TVmEditEntier::ToucheAcceptable(QChar ACaractere) const {
  QString resultat = text();
  int position = cursorPosition();
  if (hasSelectedText()) {
    position = selectionStart();
    resultat.remove(position, selectedText().size());
  }
  // The key is tried on a copy: the selection is replaced, or the character is inserted at the
  // cursor.
  resultat.insert(position, ACaractere);
  return SigneValide(resultat) && LongueurValide(resultat);
}

bool TVmEditEntier::SigneValide(const QString& ATexte) {
  const int n = static_cast<int>(ATexte.count(QLatin1Char('-')));
  return n == 0 || (n == 1 && ATexte.startsWith(QLatin1Char('-')));
}

bool TVmEditEntier::CaracteresValides(const QString& ATexte) const {
  if (ATexte.isEmpty()) return false;
  for (QChar c : ATexte)
    if (!EditEntierCaracteres.contains(c)) return false;
  return SigneValide(ATexte);
}

bool TVmEditEntier::LongueurValide(const QString& ATexte) const {
  // Only a well-formed text within 32 bits is length-checked. Other texts pass here and are judged
  // elsewhere.
  if (!AvecBornes() || !CaracteresValides(ATexte)) return true;
  const std::optional<int32_t> valeur = ConvertirEntierDecimal(ATexte);
  if (!valeur) return true;
  int32_t reference;
  // Only the digit count is limited, not the value. With bounds 0..65535 the reference is "65535",
  // so up to 5 characters pass and "99999" is accepted. With -100..50, a non-negative value may
  // take 2 characters ("50") and a negative one 4 ("-100").
  if (Minimum >= 0)
    reference = Maximum;
  else
    reference = (Maximum > 0 && *valeur >= 0) ? Maximum : Minimum;
  return ATexte.size() <= QString::number(reference).size();
}

void TVmEditEntier::TexteChange() {
  if (MiseAJourInterne) return;
  const QString texte = text();
  // Clearing the text is allowed only with VideAutorise. It then stands for 0, and the text stays
  // empty.
  if (VideAutorise && texte.isEmpty()) {
    Valeur = 0;
  } else if (CaracteresValides(texte) && LongueurValide(texte)) {
    const std::optional<int32_t> v = ConvertirEntierDecimal(texte);
    if (v && *v != Valeur) Valeur = *v;
  } else {
    // A bad text, for instance pasted, is replaced by the last valid value. That rewrite does not
    // re-enter this function, but Change is still emitted below.
    ReecrireTexte(QString::number(Valeur));
  }
  // Emitted even when the text was reverted, so listeners read Valeur after any user change.
  emit Change();
}

bool TVmEditEntier::event(QEvent* AEvent) {
  // Tab, Enter, Escape and the arrows reach the key handling instead of moving the focus.
  if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride) {
    auto* touche = static_cast<QKeyEvent*>(AEvent);
    switch (touche->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Left:
      case Qt::Key_Up:
      case Qt::Key_Right:
      case Qt::Key_Down:
        // Accepting the override stops these keys from being taken as shortcuts, so they come back
        // as a key press.
        if (AEvent->type() == QEvent::ShortcutOverride) {
          AEvent->accept();
          return true;
        }
        // The key press is handled here directly, bypassing QLineEdit::event, where Tab would move
        // the focus.
        keyPressEvent(touche);
        return true;
      default:
        break;
    }
  }
  return QLineEdit::event(AEvent);
}

void TVmEditEntier::keyPressEvent(QKeyEvent* AEvent) {
  const QString texte = AEvent->text();
  // Only single printable characters typed without Ctrl are filtered. Editing keys and Ctrl+V pass
  // through, and TexteChange handles their outcome.
  if (texte.size() == 1 && texte[0] >= QLatin1Char(' ') && !(AEvent->modifiers() & Qt::ControlModifier)) {
    const QChar c = texte[0];
    if (!CaractereAutorise(c) || !ToucheAcceptable(c)) {
      if (Bip) Bip();
      AEvent->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(AEvent);
}

void TVmEditEntier::focusOutEvent(QFocusEvent* AEvent) {
  QLineEdit::focusOutEvent(AEvent);
  // Leaving the control normalises the shown text, e.g. "007" becomes "7" and an allowed empty
  // text "0", unless the placeholder is shown.
  if (!AfficheTexteIndefini()) ReecrireTexte(QString::number(Valeur));
}

void DefinirRechercheServicePort(TRechercheServicePort ARecherche) { EditEntierRecherche() = std::move(ARecherche); }

int ClasserPort(const QString& ATexte, int AProtocole, int32_t& APort) {
  APort = 0;
  if (const std::optional<int32_t> v = ConvertirEntierDecimal(ATexte)) {
    APort = *v;
  } else if (EditEntierChiffres(ATexte)) {
    // E.g. "99999999999": all digits, so it is classed 2 without any service lookup.
    return 2;  // a number too large for an integer is no port, and no service name either
  } else {
    // Protocol 0 is udp, 1 tcp, and anything else an empty name, which the system lookup treats as
    // any protocol.
    const QString nomProtocole = AProtocole == 0 ? QStringLiteral("udp") : AProtocole == 1 ? QStringLiteral("tcp") : QString();
    const int numeroProtocole = AProtocole == 0 ? 17 : AProtocole == 1 ? 6 : 0;
    const TRechercheServicePort& recherche = EditEntierRecherche();
    auto chercher = [&](const QString& p) { return recherche ? recherche(ATexte, p) : EditEntierServiceSysteme(ATexte, p); };
    std::optional<uint16_t> trouve = chercher(nomProtocole);
    // If the name lookup fails, the protocol's IP number ("17" for UDP, "6" for TCP) is tried as
    // the protocol name.
    if (!trouve && numeroProtocole != 0) trouve = chercher(QString::number(numeroProtocole));
    // With the system lookup, an empty text also ends here as class 1.
    if (!trouve) return 1;
    // The lookup returns network order, so it is swapped to host order before classing.
    APort = ntohs(*trouve);
  }
  // Numbers and service ports share these ranges: 80 gives 3, 50000 gives 0, and 0, negatives or
  // 70000 give 2.
  if (APort >= 1 && APort <= 49151) return 3;
  if (APort >= 49152 && APort <= 65535) return 0;
  return 2;
}

bool ControlerPort(const QString& ATexte, int AProtocole, bool AModal) {
  int32_t port = 0;
  const int classe = ClasserPort(ATexte, AProtocole, port);
  QString message;
  switch (classe) {
    case 1: message = LireChaine(VclSaisiePort_RS_ServiceNonTrouve).replace(QStringLiteral("%s"), ATexte); break;
    case 2:
      // A number too large for an integer is named as it was typed.
      message = LireChaine(VclSaisiePort_RS_PortInvalide)
                    .replace(QStringLiteral("%d"), ConvertirEntierDecimal(ATexte) ? QString::number(port) : ATexte);
      break;
    case 3:
      message = LireChaine(AProtocole == 0 ? VclSaisiePort_RS_PortReserveUdp : VclSaisiePort_RS_PortReserve)
                    .replace(QStringLiteral("%d"), QString::number(port));
      break;
    default: break;
  }
  if (!message.isEmpty()) AfficherMessageSimple(true, message, QString(), 0, 8, nullptr, false, AModal);
  // An unknown service (1) and a registered port (3) only warn, so the caller may still go on.
  return classe != 2;
}
