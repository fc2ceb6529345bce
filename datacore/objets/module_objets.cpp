// Registration of the meta-information, serialisable objects and results.

#include "chaines_ressources.h"
#include "objet_serialisable.h"
#include "resultat.h"

// Each call below runs the class operation of the class's own descriptor. It creates the class
// meta information with its parent chain and attaches factories only when none is there yet.
// Running this function twice adds nothing, since a class that already answers IInstanciateur gets
// no new factory.
void EnregistrerModuleObjets() {
  TCatalogueChaines::Declarer({&SArticleInexistant, &SArticleExisteDeja, &SModificationImpossible,
                               &SSuppressionImpossible, &SArticleParDefaut, &SDetailResultat, &SInfosIndexResultat,
                               &STableInconnueResultat});
  // The classes readers may meet by name.
  DeclarerMetaInfoClasse<TObjetSerialisable>();
  // Through its own descriptor, this class gets one exception factory under IInstanciateur only.
  // It does not get the second factory that TObjetSerialisable registers under
  // IInstanciateurObjetSerialisable.
  DeclarerMetaInfoClasse<EExceptionSerialisable>();
  // Parents in the chain are created without factories, and ChercherClasseAttendue refuses a class
  // without one. So a base class must be listed here itself if readers are to find it by name.
  DeclarerMetaInfoClasse<TResultat>();
  DeclarerMetaInfoClasse<TErreur_>();
  DeclarerMetaInfoClasse<TErreur>();
  DeclarerMetaInfoClasse<TErreurAnnulation>();
  DeclarerMetaInfoClasse<TResultatBase>();
  DeclarerMetaInfoClasse<TResultatBaseOperationTable>();
  DeclarerMetaInfoClasse<TResultatBaseArticleInexistant>();
  DeclarerMetaInfoClasse<TResultatBaseInfosIndex>();
  DeclarerMetaInfoClasse<TResultatBaseCreationImpossible>();
  DeclarerMetaInfoClasse<TResultatBaseModificationImpossible>();
  DeclarerMetaInfoClasse<TResultatBaseSuppressionImpossible>();
  DeclarerMetaInfoClasse<TResultatBaseArticleParDefaut>();
  DeclarerMetaInfoClasse<EResultat>();
  DeclarerMetaInfoClasse<EResultatAnnulation>();
  DeclarerMetaInfoClasse<EExceptionNet>();
  DeclarerMetaInfoClasse<EExceptionDeserializationNetDonnee>();
  DeclarerMetaInfoClasse<EExceptionLectureStream>();
  DeclarerMetaInfoClasse<EExceptionLectureFichier>();
  DeclarerMetaInfoClasse<EExceptionFormatFichierInconnu>();
  DeclarerMetaInfoClasse<EExceptionFichierManquant>();
  DeclarerMetaInfoClasse<EExceptionLectureCommandesSurConversion>();
  DeclarerMetaInfoClasse<EExceptionAbandonLecture>();
  DeclarerMetaInfoClasse<EExceptionSerializationNetDonnee>();
  DeclarerMetaInfoClasse<EExceptionEcritureFichier>();
  DeclarerMetaInfoClasse<EExceptionEcritureFichierPhysique>();
  DeclarerMetaInfoClasse<EExceptionEcritureCommande>();
  DeclarerMetaInfoClasse<EExceptionSerialisationArticle>();
  DeclarerMetaInfoClasse<EExceptionDeserialisationArticle>();
  DeclarerMetaInfoClasse<EExceptionVerrouillageFichier>();
  DeclarerMetaInfoClasse<EExceptionControlePostLecture>();
  DeclarerMetaInfoClasse<EExceptionArretServeurNecessaire>();
}
