// libFuzzer target: the reading conversions of the text formatters, the ones a formatter that
// supplies texts gets. The input is a list of lines; each line's first byte chooses the typed read
// (Boolean, character, integers of each width, reals, date-time, GUID, enumeration, text) and the
// rest is the text it is given. A value read is written back and read again: integers, Booleans,
// characters, dates, GUIDs and enumeration names must come back as they were (reals are written
// for reading by people, with 15 digits, and are only read again). Refusals are the system's
// exceptions; a crash, a leak, an undefined behaviour, a slow input or a changed value is a
// finding.

#include "exceptions.h"
#include "formatteur_texte.h"
#include "formatteur_types.h"
#include "guid.h"
#include "module_donnees.h"
#include "module_fondation.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* NomsEtats[] = {"Aucun", "Ouvert", "Ferme", "Suspendu"};
const TypeInfoType TypeInfoEtat{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeEtat", .Taille = 1,
                                .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                .ValeurMax = 3, .NomsValeurs = NomsEtats};

// Gives the texts it is handed, one per read, and keeps the last text written.
class TFormateurTexteEssai : public TFormateurTexte {
 public:
  explicit TFormateurTexteEssai(QBuffer* AFlux)
      : TFormateurTexte(TEncoding::UTF8, QStringLiteral("  "), QString(), true, AFlux, true) {}

  QString Suivant;
  QString Ecrit;

  int32_t LireTexte(QString& ATexte) override {
    ATexte = Suivant;
    return int32_t(ATexte.size());
  }
  int32_t EcrireTexte(const QString& ATexte) override {
    Ecrit = ATexte;
    return int32_t(ATexte.size());
  }
};

// Reads a value of type T from ATexte, writes it back and reads it again: the same value.
template <class T, class L, class E>
void AllerRetour(TFormateurTexteEssai& AFormateur, const QString& ATexte, L ALire, E AEcrire, bool AExact = true) {
  T valeur{};
  AFormateur.Suivant = ATexte;
  ALire(valeur);
  AFormateur.Ecrit.clear();
  AEcrire(valeur);
  AFormateur.Suivant = AFormateur.Ecrit;
  T relu{};
  ALire(relu);
  if (AExact && std::memcmp(&valeur, &relu, sizeof(T)) != 0) __builtin_trap();
}

void Lire(TFormateurTexteEssai& f, uint8_t ACode, const QString& t) {
  switch (ACode % 16) {
    case 0: AllerRetour<bool>(f, t, [&](bool& v) { f.ReadBoolean(v); }, [&](bool v) { f.WriteBoolean(v); }); break;
    case 1: AllerRetour<char16_t>(f, t, [&](char16_t& v) { f.ReadChar(v); }, [&](char16_t v) { f.WriteChar(v); }); break;
    case 2: AllerRetour<int8_t>(f, t, [&](int8_t& v) { f.ReadShortInt(v); }, [&](int8_t v) { f.WriteShortInt(v); }); break;
    case 3: AllerRetour<int16_t>(f, t, [&](int16_t& v) { f.ReadSmallInt(v); }, [&](int16_t v) { f.WriteSmallInt(v); }); break;
    case 4: AllerRetour<int32_t>(f, t, [&](int32_t& v) { f.ReadInteger(v); }, [&](int32_t v) { f.WriteInteger(v); }); break;
    case 5: AllerRetour<int64_t>(f, t, [&](int64_t& v) { f.ReadInt64(v); }, [&](int64_t v) { f.WriteInt64(v); }); break;
    case 6: AllerRetour<uint8_t>(f, t, [&](uint8_t& v) { f.ReadByte(v); }, [&](uint8_t v) { f.WriteByte(v); }); break;
    case 7: AllerRetour<uint16_t>(f, t, [&](uint16_t& v) { f.ReadWord(v); }, [&](uint16_t v) { f.WriteWord(v); }); break;
    case 8: AllerRetour<uint32_t>(f, t, [&](uint32_t& v) { f.ReadCardinal(v); }, [&](uint32_t v) { f.WriteCardinal(v); }); break;
    case 9: AllerRetour<float>(f, t, [&](float& v) { f.ReadSingle(v); }, [&](float v) { f.WriteSingle(v); }, false); break;
    case 10: AllerRetour<double>(f, t, [&](double& v) { f.ReadDouble(v); }, [&](double v) { f.WriteDouble(v); }, false); break;
    case 11: {
      long double v = 0;
      f.Suivant = t;
      f.ReadExtended(v);
      f.WriteExtended(v);
      break;
    }
    case 12: AllerRetour<double>(f, t, [&](double& v) { f.ReadDateTime(v); }, [&](double v) { f.WriteDateTime(v); }); break;
    case 13: {
      TGUID v, relu;
      f.Suivant = t;
      f.ReadGUID(v);
      f.WriteGUID(v);
      f.Suivant = f.Ecrit;
      f.ReadGUID(relu);
      if (!(v == relu)) __builtin_trap();
      break;
    }
    case 14: AllerRetour<uint8_t>(f, t, [&](uint8_t& v) { f.Read(&v, &TypeInfoEtat); }, [&](uint8_t v) { f.Write(&v, &TypeInfoEtat); }); break;
    case 15: {
      QString v;
      f.Suivant = t;
      f.ReadString(v);
      if (v != t) __builtin_trap();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray entree(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  auto* flux = new QBuffer();
  flux->open(QIODevice::ReadWrite);
  TFormateurTexteEssai* formateur = Creer<TFormateurTexteEssai>(flux);
  const QList<QByteArray> lignes = entree.split('\n');
  for (qsizetype i = 0; i < lignes.size() && i < 256; ++i) {
    if (lignes[i].isEmpty()) continue;
    try {
      Lire(*formateur, uint8_t(lignes[i][0]), QString::fromUtf8(lignes[i].mid(1)));
    } catch (const Exception&) {
      // A text that is not a value of the type is refused.
    }
  }
  formateur->Liberer();
  return 0;
}
