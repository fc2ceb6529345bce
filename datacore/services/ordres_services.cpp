/*
 * Implements the service-call order and what surrounds it. Incoming annex data is checked against
 * a fixed accepted set. Byte arrays are framed with a length prefix, and on reading that length is
 * checked against the bytes left. TOrdreInvocationService writes and reads its fields in one fixed
 * order, and on the receiving side it sends the call to the interlocutor's proxy list. The
 * proxy-management interface is declared once with its parameter type information, and this
 * process answers it from its own list.
 */
#include "ordres_services.h"

#include "exceptions.h"
#include "format.h"
#include "net_base.h"

// --- Annex data and byte arrays -----------------------------------------------------------------

QByteArray DonneesAnnexesSimulation() { return QByteArrayLiteral("SIMULATION"); }

bool DonneesAnnexesAdmises(const QByteArray& ADonneesAnnexes) {
  // The match is exact and byte for byte, so a lower-case "simulation" or a trailing byte is
  // refused.
  return ADonneesAnnexes.isEmpty() || ADonneesAnnexes == DonneesAnnexesSimulation();
}

void EcrireTableauOctets(IFormatter* AFormateur, const QByteArray& AOctets) {
  // The length is written even when it is zero, so an empty array costs 4 bytes and the reader can
  // always read a length first.
  AFormateur->WriteLongint(int32_t(AOctets.size()));
  if (!AOctets.isEmpty()) AFormateur->WriteBytes(AOctets.constData(), int32_t(AOctets.size()));
}

void LireTableauOctets(IFormatter* AFormateur, QByteArray& AOctets) {
  int32_t longueur = 0;
  if (AFormateur->ReadLongint(longueur) < 0) LeverErreurLecture();
  // The length comes from a peer: nothing is sized beyond the bytes it actually sent.
  TStream* flux = AFormateur->GetStream();
  // Without a stream nothing is counted as left, so any positive length is refused and only zero
  // passes.
  const qint64 reste = flux ? flux->bytesAvailable() : 0;
  // For example, a length of 100 with 40 bytes left raises EReadError before any buffer is
  // allocated.
  if (longueur < 0 || qint64(longueur) > reste) throw EReadError(Format(LireChaine(SLongueurOctetsInvalide_D), longueur));
  QByteArray octets(longueur, Qt::Uninitialized);
  if (longueur > 0 && AFormateur->ReadBytes(octets.data(), longueur) < 0) LeverErreurLecture();
  // AOctets is replaced only after every byte has been read, so on an error the caller's previous
  // contents stay as they were.
  AOctets = std::move(octets);
}

// --- Requests -----------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TRequeteReseau, TOrdreReseau, nullptr)

TRequeteReseau::~TRequeteReseau() = default;

// The base always returns nil, so the local path in Executer is only reached through an override.
TRef<IBaseDeDonnees> TRequeteReseau::GetBaseDeDonnees() { return nullptr; }

void TRequeteReseau::Executer(TypeComportement AClasseComportement, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) {
  TypeComportement comportement = AClasseComportement;
  if (!comportement) {
    // The base's first operation answers whether the request runs in this process.
    TRef<IBaseDeDonnees> base = GetBaseDeDonnees();
    // Only a base that answers EstBaseSecondaire switches to the local behaviour. With no base, or
    // a base that answers false, the null behaviour goes on to TOrdreReseau::Executer unchanged.
    if (base && base->EstBaseSecondaire()) comportement = TComportementLocal::Classe();
  }
  TOrdreReseau::Executer(comportement, AOptionsEnvoi, AResultat);
}

// --- The service-call order ---------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TOrdreInvocationService, TRequeteReseau, &ConstruireObjet<TOrdreInvocationService>)

void TOrdreInvocationService::Traiter(TRef<IResultat>& AResultat) {
  // The result is cleared first, so if any check below throws, the caller sees nil.
  AResultat = nullptr;
  // Refused before anything is looked up or opened.
  if (!DonneesAnnexesAdmises(FDonneesAnnexes)) throw Exception(LireChaine(SDonneesAnnexesInconnues));
  TRef<IInterlocuteur> interlocuteur = GetInterlocuteur();
  if (!interlocuteur) throw Exception(LireChaine(SInvocationSansInterlocuteur));
  // The list is looked up by the identifier that came with the request.
  TListeProxiesServicesInvocables* liste = interlocuteur->GetListeProxies(FIdentifiantListe);
  // The null identifier of an interlocutor without a default list names no list either.
  if (!liste) throw Exception(Format(LireChaine(SListeProxiesNonRecensee), FIdentifiantListe.VersTexte()));
  // A simulation needs a manager that keeps nothing of it: without one the call would be kept.
  if (!FDonneesAnnexes.isEmpty() && !liste->GetGestionDonneesAnnexes())
    throw Exception(LireChaine(SDonneesAnnexesInconnues));
  // The interlocutor's associated object goes to the list as the call's context.
  TRef<IInterface> contexte = interlocuteur->GetObjetAssocie();
  QByteArray resultats;
  liste->InvoquerViaProxy(FService, FIndiceMethode, resultats, contexte.get(), FParametres, FDonneesAnnexes,
                          TypeClientOrigine());
  // The results are stored only once the call has returned, so if it throws, FResultats keeps its
  // previous value.
  FResultats = std::move(resultats);
}

void TOrdreInvocationService::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // The fields follow the base order's data. DeserialiserRequete must read them in exactly this
  // order.
  TRequeteReseau::SerialiserRequete(AFormateur, AFormat);
  AFormateur->WriteGUID(FIdentifiantListe);
  AFormateur->WriteGUID(FService);
  AFormateur->WriteLongint(FIndiceMethode);
  EcrireTableauOctets(AFormateur, FParametres);
  EcrireTableauOctets(AFormateur, FDonneesAnnexes);
}

void TOrdreInvocationService::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TRequeteReseau::DeserialiserRequete(AFormateur, AFormat);
  // The reads short-circuit, so the first one that fails stops the rest and raises the read error.
  if (AFormateur->ReadGUID(FIdentifiantListe) < 0 || AFormateur->ReadGUID(FService) < 0 ||
      AFormateur->ReadLongint(FIndiceMethode) < 0)
    LeverErreurLecture();
  // Each array is checked against the bytes still left, so a forged length cannot cause a large
  // allocation.
  LireTableauOctets(AFormateur, FParametres);
  LireTableauOctets(AFormateur, FDonneesAnnexes);
}

void TOrdreInvocationService::SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // The response carries only the base data and the results, read back in the same order by
  // DeserialiserReponse.
  TRequeteReseau::SerialiserReponse(AFormateur, AFormat);
  EcrireTableauOctets(AFormateur, FResultats);
}

void TOrdreInvocationService::DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TRequeteReseau::DeserialiserReponse(AFormateur, AFormat);
  LireTableauOctets(AFormateur, FResultats);
}

// --- The proxy-management service ---------------------------------------------------------------

const TypeInfoType TypeInfoIProxyServiceInvocable{.Genre = TTypeKind::tkInterface,
                                                  .Nom = "IProxyServiceInvocable",
                                                  .Taille = 4,
                                                  .TailleMemoire = int32_t(sizeof(TRef<IProxyServiceInvocable>)),
                                                  .Guid = IProxyServiceInvocable::IID};
// TypeElement ties the dynamic array's type to the proxy interface's information, so each element
// is treated as an IProxyServiceInvocable.
const TypeInfoType TypeInfoTypeTableauProxies{.Genre = TTypeKind::tkDynArray,
                                              .Nom = "TypeTableauProxies",
                                              .Taille = 4,
                                              .TailleMemoire = int32_t(sizeof(TypeTableauProxies)),
                                              .TypeElement = &TypeInfoIProxyServiceInvocable};
const TypeInfoType TypeInfoIGestionDonneesAnnexes{.Genre = TTypeKind::tkInterface,
                                                  .Nom = "IGestionDonneesAnnexes",
                                                  .Taille = 4,
                                                  .TailleMemoire = int32_t(sizeof(TRef<IGestionDonneesAnnexes>)),
                                                  .Guid = IGestionDonneesAnnexes::IID};

const TDeclarationInterface& DeclarationServiceGestionProxies() {
  using I = IServiceGestionProxies;
  // The function-local static is built once, on the first call. Every caller gets the same object,
  // which lets the declaration registry keep a pointer to it.
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceGestionProxies>(
      "IServiceGestionProxies",
      {Methode<&I::RecupererProxies>("RecupererProxies", {Valeur("ATypeDeClient", TypeInfoCardinal),
                                                          Out("ATableauProxies", TypeInfoTypeTableauProxies),
                                                          Out("AGestion", TypeInfoIGestionDonneesAnnexes)})});
  return d;
}

void TClientServiceGestionProxies::RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                                    TRef<IGestionDonneesAnnexes>& AGestion) {
  // The method pointer is the same one named in the declaration, which is how the call is matched
  // to its entry there.
  Appeler<&IServiceGestionProxies::RecupererProxies>(ATypeDeClient, ATableauProxies, AGestion);
}

void TServiceGestionProxies::RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                              TRef<IGestionDonneesAnnexes>& AGestion) {
  TListeProxiesServicesInvocables* liste = Liste();
  // With no list, the answer is an empty array and a nil manager, not an error.
  ATableauProxies = liste ? liste->TableauProxies(ATypeDeClient) : TypeTableauProxies();
  AGestion = liste ? liste->GetGestionDonneesAnnexes() : nullptr;
}

void TServiceGestionProxies::DeclarerProxies() {
  // The proxy is built from the shared declaration and registered with the mask
  // TypesClientsGestionProxies (0x80000000).
  RecenserProxy(IServiceGestionProxies::IID, Creer<TProxyAutoServiceInvocable>(DeclarationServiceGestionProxies()),
                TypesClientsGestionProxies);
}

TListeProxiesServicesApplicatifServeur::TListeProxiesServicesApplicatifServeur() {
  // The service lives on in the list, through its proxy's target.
  TRef<TServiceGestionProxies> service(Creer<TServiceGestionProxies>(this));
}
