// libFuzzer target: the binary formatters reading a stream from outside. The first byte chooses
// the variant (plain or length-prefixed) and the strict flag; the stream itself then drives which
// typed reads follow, so that every reader meets every kind of hostile bytes. Any error must be
// one of the system's exceptions: a crash, a leak or an unbounded allocation is a finding.

#include "duree.h"
#include "formatteur_binaire.h"
#include "formatteur_types.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "resultat.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// An enumeration of four names with the range 0..3 in one byte, so most byte values read for it
// are outside its range.
constexpr const char* NomsEtats[] = {"Aucun", "Ouvert", "Ferme", "Suspendu"};
const TypeInfoType TypeInfoEtat{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeEtat", .Taille = 1,
                                .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                .ValeurMax = 3, .NomsValeurs = NomsEtats};
// A one-byte integer subrange 5..20, used as the element type of the set below.
const TypeInfoType TypeInfoBase5a20{.Genre = TTypeKind::tkInteger, .Nom = "Type5a20", .Taille = 1,
                                    .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 5,
                                    .ValeurMax = 20};
// A set over 5..20 stored in 3 bytes, read into a 3-byte buffer at case 18.
const TypeInfoType TypeInfoEnsemble5a20{.Genre = TTypeKind::tkSet, .Nom = "TypeEnsemble5a20", .Taille = 3,
                                        .TailleMemoire = 3, .TypeElement = &TypeInfoBase5a20};
// Arrays of strings and arrays of such arrays. Their lengths come from the stream, so the input
// drives nested allocations.
const TypeInfoTableauDynamique TypeInfoTableauChaines =
    TypeInfoTableau<QString>("TArray<string>", &TypeInfoUnicodeString);
const TypeInfoTableauDynamique TypeInfoTableauTableaux =
    TypeInfoTableau<std::vector<QString>>("TArray<TArray<string>>", &TypeInfoTableauChaines);

// At most 256 steps, and only while bytes remain, so every input ends. Each step reads one code
// byte and dispatches on code % 24. A failed code read, which answers a negative value, ends the
// run.
void Lire(TBinaryFormatter* AFormatter) {
  IFormatter* f = AFormatter->CommeFormatter();
  for (int pas = 0; pas < 256 && AFormatter->GetStream()->bytesAvailable() > 0; ++pas) {
    uint8_t code = 0;
    if (f->ReadByte(code) < 0) return;
    switch (code % 24) {
      case 0: { bool v; f->ReadBoolean(v); break; }
      case 1: { char16_t v; f->ReadChar(v); break; }
      case 2: { int8_t v; f->ReadShortInt(v); break; }
      case 3: { int16_t v; f->ReadSmallInt(v); break; }
      case 4: { int32_t v; f->ReadLongint(v); break; }
      case 5: { int64_t v; f->ReadInt64(v); break; }
      case 6: { uint32_t v; f->ReadLongWord(v); break; }
      case 7: { float v; f->ReadSingle(v); break; }
      case 8: { double v; f->ReadReal(v); break; }
      case 9: { long double v; f->ReadExtended(v); break; }
      case 10: { QString v; f->ReadString(v); break; }
      case 11: { TGUID v; f->ReadGUID(v); break; }
      // The count comes from the same code byte as 1 + code / 24 % 16, always within 1..16, the
      // size of v. For example, code 60 gives 60 % 24 = 12 and 60 / 24 % 16 = 2, so 3 bytes are
      // read.
      case 12: { uint8_t v[16]; f->ReadBytes(v, 1 + code / 24 % 16); break; }
      case 13: { TClasse v = nullptr; f->LireClasse(v); break; }
      case 14: { TRef<IInterface> v = f->LireInterface(TFSComplet::Classe()); break; }
      // Reads a class name from the stream and accepts only descendants of the given descriptor.
      case 15: { TRef<IInterface> v = f->LireInterface(TFSComplet::Classe(), &TResultat::DescripteurClasse); break; }
      case 16: {
        // An object read belongs to the caller and is freed through LibererInstance.
        if (TObject* v = f->LireObjet(TFSComplet::Classe(), &TObjetSerialisable::DescripteurClasse)) LibererInstance(v);
        break;
      }
      case 17: { uint8_t v; f->Read(&v, &TypeInfoEtat); break; }
      case 18: { uint8_t v[3]; f->Read(v, &TypeInfoEnsemble5a20); break; }
      case 19: { std::vector<QString> v; f->Read(&v, &TypeInfoTableauChaines); break; }
      case 20: { std::vector<std::vector<QString>> v; f->Read(&v, &TypeInfoTableauTableaux); break; }
      // Elements are opened and closed in whatever order the stream dictates, including a close
      // with no open.
      case 21: f->DebutLectureElement(QStringLiteral("e")); break;
      case 22: f->FinLectureElement(); break;
      case 23: {
        QBuffer cible;
        cible.open(QIODevice::ReadWrite);
        // Reads an embedded stream into a fresh buffer that is destroyed at the end of the case.
        AFormatter->LireFlux(&cible);
        break;
      }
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
  // Empty input has no mode byte.
  if (ATaille < 1) return 0;
  const uint8_t mode = AOctets[0];
  auto* flux = new QBuffer();
  // The stream starts after the mode byte.
  flux->setData(reinterpret_cast<const char*>(AOctets + 1), qsizetype(ATaille - 1));
  flux->open(QIODevice::ReadOnly);
  // Bit 0 selects strict mode and bit 1 selects the length-prefixed variant. Mode 3 gives a strict
  // TBinaryFormatterWithSize, and higher bits have no effect. The flux is not deleted here; it is
  // handed over with the last argument true.
  const bool strict = (mode & 1) != 0;
  TBinaryFormatter* formatter = (mode & 2) ? Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, strict, flux, true)
                                           : Creer<TBinaryFormatter>(TEncoding::UTF8, strict, flux, true);
  try {
    Lire(formatter);
  } catch (const Exception&) {
    // Refusing the stream is the expected outcome of most inputs.
  }
  formatter->Liberer();
  return 0;
}
