#pragma once
// The root of every exception the system raises. The message is a QString (French texts, often
// resource strings); what() gives it in UTF-8. Each class names itself as data, because exceptions
// travel between peers by that name.

#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(const QString& AMessage = QString());
  ~Exception() override = default;

  const QString& Message() const noexcept { return FMessage; }
  void SetMessage(const QString& AMessage);
  const char* what() const noexcept override { return FMessageUtf8.constData(); }

  // Name of the class as the system knows it ("Exception", "EListError", ...).
  virtual QString NomClasse() const { return QStringLiteral("Exception"); }

 private:
  QString FMessage;
  QByteArray FMessageUtf8;
};

// The message of any exception: the system's own text for ours, what() read as UTF-8 for the others.
QString MessageException(const std::exception& AException);

// Declares an exception class under its parent, naming itself.
#define ORB_DECLARER_EXCEPTION(Nom, Parent)                            \
  class Nom : public Parent {                                          \
   public:                                                             \
    using Parent::Parent;                                              \
    QString NomClasse() const override { return QStringLiteral(#Nom); } \
  };

// The general exceptions of the runtime, raised with the runtime's own French texts.
ORB_DECLARER_EXCEPTION(EAbort, Exception)            // silent cancellation
ORB_DECLARER_EXCEPTION(EListError, Exception)        // list and dictionary misuse
ORB_DECLARER_EXCEPTION(ERangeError, Exception)       // position out of range
ORB_DECLARER_EXCEPTION(EIntfCastError, Exception)    // an object lacks the asked interface
ORB_DECLARER_EXCEPTION(EInvalidCast, Exception)      // an object of another class than the one asked
ORB_DECLARER_EXCEPTION(EConvertError, Exception)     // a text or format that cannot be converted
ORB_DECLARER_EXCEPTION(EInvalidOperation, Exception) // an operation not allowed in this state
ORB_DECLARER_EXCEPTION(EAssertionFailed, Exception)  // a failed assertion
ORB_DECLARER_EXCEPTION(EOutOfMemory, Exception)      // a size beyond what may be allocated
ORB_DECLARER_EXCEPTION(EAbstractError, Exception)    // an operation that only a descendant provides

// Arithmetic.
ORB_DECLARER_EXCEPTION(EIntError, Exception)
ORB_DECLARER_EXCEPTION(EDivByZero, EIntError)    // integer division by zero
ORB_DECLARER_EXCEPTION(EIntOverflow, EIntError)  // integer result out of range
ORB_DECLARER_EXCEPTION(EMathError, Exception)
ORB_DECLARER_EXCEPTION(EInvalidOp, EMathError)   // invalid operation, denormal operand, inexact result
ORB_DECLARER_EXCEPTION(EZeroDivide, EMathError)  // real division by zero
ORB_DECLARER_EXCEPTION(EOverflow, EMathError)    // real too large for its type
ORB_DECLARER_EXCEPTION(EUnderflow, EMathError)   // real too small for its type

// Streams, files and resources.
ORB_DECLARER_EXCEPTION(EStreamError, Exception)
ORB_DECLARER_EXCEPTION(EFileStreamError, EStreamError)
ORB_DECLARER_EXCEPTION(EFOpenError, EFileStreamError)    // a file that cannot be opened
ORB_DECLARER_EXCEPTION(EFCreateError, EFileStreamError)  // a file that cannot be created
ORB_DECLARER_EXCEPTION(EFilerError, EStreamError)
ORB_DECLARER_EXCEPTION(EReadError, EFilerError)    // a stream that came short
ORB_DECLARER_EXCEPTION(EWriteError, EFilerError)   // a stream that refused bytes
ORB_DECLARER_EXCEPTION(EResNotFound, Exception)        // no resource of that name
