/*
 * Table-driven tests of the screen rule functions, which turn the operator kind, the row state and
 * the column into a TypeDecisionEcran without any widget. A decision holds an action, a title, a
 * message and editor settings such as maximum length, masking and the initial text. The tests
 * cover user grid editing and deletion, and moving on to the next empty row. They also cover
 * planning grid editing, renaming and ports, and the release and deletion of assignments. Where a
 * case lists only the start of a message, the message is compared by prefix.
 */
#include "regles_ecrans.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using O = TypeOperateurEcran;
using A = TypeActionEcran;
using CU = TypeColonneUtilisateurs;

struct CasUtilisateur {
  O Operateur;
  bool Creation;
  bool LigneSpr;
  CU Colonne;
  A Action;
  // When null, the message is not checked at all.
  const char* Message;  // start of the message, or nullptr
};

// On the row with LigneSpr set, identity columns are refused to every operator. A supervisor may
// still edit the password, which Autre may not; AdministrateurPlanning may never edit passwords.
// On a row being created, the civility and password columns give Rien.
TEST(ReglesEcrans, UtilisateursOperateurLigneColonne) {
  const std::vector<CasUtilisateur> cas = {
      {O::Superviseur, true, false, CU::Login, A::Editeur, nullptr},
      {O::Superviseur, false, true, CU::Login, A::Refus, "Impossible de modifier l'identifiant de connexion 'Superviseur' !"},
      {O::Autre, false, false, CU::Login, A::Editeur, nullptr},
      {O::Superviseur, false, true, CU::Nom, A::Refus, "Impossible de modifier le nom de l'utilisateur 'Superviseur' !"},
      {O::Superviseur, false, true, CU::Prenom, A::Refus, "Impossible de modifier le prénom de l'utilisateur"},
      {O::Superviseur, false, true, CU::Civilite, A::Refus, "Impossible de modifier la civilité"},
      {O::Superviseur, true, false, CU::Civilite, A::Rien, nullptr},
      {O::Superviseur, false, true, CU::Admin, A::Refus, "Le superviseur est toujours administrateur !"},
      {O::AdministrateurPlanning, false, false, CU::Admin, A::Refus, "Seul le SPR peut permettre"},
      {O::Superviseur, false, false, CU::Admin, A::Basculer, nullptr},
      {O::Autre, false, true, CU::MotDePasse, A::Refus, "Impossible de modifier le mot de passe de l'utilisateur 'Superviseur' !"},
      {O::AdministrateurPlanning, false, false, CU::MotDePasse, A::Refus, "Seul le SPR peut modifier les mots de passe."},
      {O::Superviseur, false, true, CU::MotDePasse, A::Editeur, nullptr},
      {O::Superviseur, false, false, CU::MotDePasse, A::Editeur, nullptr},
      {O::Autre, false, false, CU::Verrou, A::Basculer, nullptr},
      {O::Superviseur, false, true, CU::Verrou, A::Refus, "Impossible de modifier le verrouillage du mot de passe pour"},
      {O::Autre, false, false, CU::Email, A::Editeur, nullptr},
      {O::Autre, false, false, CU::TelPortable, A::Editeur, nullptr},
      {O::Superviseur, false, false, CU::Ldap, A::Rien, nullptr},
      {O::Superviseur, true, false, CU::MotDePasse, A::Rien, nullptr},
  };
  for (const CasUtilisateur& c : cas) {
    SCOPED_TRACE(testing::Message() << int(c.Operateur) << " " << c.Creation << c.LigneSpr << " col " << int(c.Colonne));
    TypeLigneUtilisateur l;
    l.Creation = c.Creation;
    l.Superviseur = c.LigneSpr;
    // The name appears quoted in the refusal messages.
    l.Nom = QStringLiteral("Superviseur");
    // A non-empty cell, so that an empty initial text proves the password editor ignores the cell.
    l.TexteCellule = QStringLiteral("SECRET");
    const TypeDecisionEcran d = DecisionEditionUtilisateur(c.Operateur, l, c.Colonne);
    EXPECT_EQ(d.Action, c.Action);
    if (c.Message) {
      EXPECT_TRUE(d.Message.startsWith(QString::fromUtf8(c.Message))) << d.Message.toStdString();
    }
    if (c.Colonne == CU::MotDePasse && d.Action == A::Editeur) {
      // The password editor is masked and opens empty.
      EXPECT_TRUE(d.Masque);
      EXPECT_TRUE(d.TexteInitial.isEmpty());
      EXPECT_EQ(d.LongueurMax, 12);
    }
  }
}

TEST(ReglesEcrans, UtilisateursEditeursEtCommandes) {
  TypeLigneUtilisateur l;
  l.TexteCellule = QStringLiteral("DUPONT");
  TypeDecisionEcran d = DecisionEditionUtilisateur(O::Superviseur, l, CU::Nom);
  EXPECT_EQ(d.TexteInitial, "DUPONT");
  EXPECT_FALSE(d.VideAccepte);
  // A filled cell ends editing, while an empty one asks to move on to the next row.
  EXPECT_FALSE(d.ContinuerEdition);  // a filled cell does not move on
  l.TexteCellule.clear();
  EXPECT_TRUE(DecisionEditionUtilisateur(O::Superviseur, l, CU::Nom).ContinuerEdition);
  EXPECT_EQ(DecisionEditionUtilisateur(O::Superviseur, l, CU::Email).LongueurMax, 80);
  // Logins and names refuse control characters; the other texts keep what they had.
  struct CasControle {
    CU Colonne;
    int Longueur;
    bool SansControle;
  };
  // Maximum lengths per column: 32 for login and names, 30 for civility, 80 for email and 20 for
  // the landline.
  for (const CasControle& c : {CasControle{CU::Login, 32, true}, CasControle{CU::Nom, 32, true},
                               CasControle{CU::Prenom, 32, true}, CasControle{CU::Civilite, 30, false},
                               CasControle{CU::Email, 80, false}, CasControle{CU::TelFixe, 20, false}}) {
    const TypeDecisionEcran e = DecisionEditionUtilisateur(O::Superviseur, l, c.Colonne);
    EXPECT_EQ(e.LongueurMax, c.Longueur) << int(c.Colonne);
    EXPECT_EQ(e.SansControle, c.SansControle) << int(c.Colonne);
  }
  // The control-character filter on logins also applies while the row is being created.
  l.Creation = true;
  EXPECT_TRUE(DecisionEditionUtilisateur(O::Superviseur, l, CU::Login).SansControle);
  l.Creation = false;
  // A planning administrator keeps the flag.
  l.AdminPotentiel = true;
  l.AdministreUnPlanning = true;
  d = DecisionEditionUtilisateur(O::Superviseur, l, CU::Admin);
  EXPECT_EQ(d.Action, A::Refus);
  EXPECT_EQ(d.Titre, "Modification impossible !");
  EXPECT_EQ(d.Message, "Cet utilisateur est déjà administrateur d'un planning.");

  // Only a boolean goes in, so the text shown never depends on the password itself.
  EXPECT_EQ(TexteMotDePasseEcran(true), "********");
  EXPECT_EQ(TexteMotDePasseEcran(false), "");

  struct CasSuppression {
    O Operateur;
    bool LigneSpr, SuperUtilisateur, Affecte;
    A Action;
  };
  // The row with LigneSpr set is refused even to a supervisor. Autre is refused on an assigned
  // user and AdministrateurPlanning on a super-user. A supervisor gets a confirmation even for an
  // assigned user.
  for (const CasSuppression& c : {CasSuppression{O::Superviseur, true, true, false, A::Refus},
                                  CasSuppression{O::Autre, false, false, true, A::Refus},
                                  CasSuppression{O::AdministrateurPlanning, false, true, false, A::Refus},
                                  CasSuppression{O::Superviseur, false, false, true, A::Confirmer},
                                  CasSuppression{O::Autre, false, false, false, A::Confirmer}}) {
    d = DecisionSuppressionUtilisateur(c.Operateur, c.LigneSpr, c.SuperUtilisateur, c.Affecte, QStringLiteral("DUPONT"));
    EXPECT_EQ(d.Action, c.Action);
    if (d.Action == A::Confirmer) {
      EXPECT_EQ(d.Message, "Voulez-vous vraiment supprimer l'utilisateur 'DUPONT'?");
    }
  }
}

// The offset is counted from the edited row, with 6 as the last grid row. Login, Nom and
// MotDePasse stop at the next empty row after it: Login from 2 gives 2, which is row 4. Prenom,
// Email and Civilite go past the last row: Prenom from 2 gives 5, which is row 7, although row 4
// is empty.
TEST(ReglesEcrans, UtilisateursEditionContinueSurLaLigneVideSuivante) {
  using C = TypeColonneUtilisateurs;
  // Grid rows 2 to 6; rows 4 and 6 have an empty value in the column.
  const auto vide = [](int l) { return l == 4 || l == 6; };
  struct Cas {
    C Colonne;
    int Ligne;
    int Decalage;
  };
  const std::vector<Cas> cas = {
      {C::Login, 2, 2},      {C::Nom, 3, 1},        {C::MotDePasse, 4, 2}, {C::Login, 6, 1},
      {C::Prenom, 2, 5},     {C::Email, 5, 2},      {C::Civilite, 6, 1},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(DecalageContinuationUtilisateur(c.Colonne, c.Ligne, 6, vide), c.Decalage)
        << int(c.Colonne) << " " << c.Ligne;
  // No empty row after the cell: past the last row.
  EXPECT_EQ(DecalageContinuationUtilisateur(C::Login, 2, 6, [](int) { return false; }), 5);
}

TEST(ReglesEcrans, PlanningsOperateurColonne) {
  using CP = TypeColonnePlannings;
  // AvecPoste is true here, as sansPoste shows by clearing it.
  TypeLignePlanning libre{QStringLiteral("Lycée"), false, false, true, QStringLiteral("49500")};
  TypeLignePlanning ouvert = libre;
  ouvert.Charge = true;
  ouvert.EnService = true;
  struct Cas {
    O Operateur;
    const TypeLignePlanning* Ligne;
    CP Colonne;
    A Action;
    const char* Message;
  };
  // Without administrator rights, Autre is refused the label and port columns, with its name in
  // the message. The Poste column asks for confirmation on a free planning, is refused on an open
  // one and has its own title when there is no post. The TCP port is refused while the planning is
  // in service.
  const std::vector<Cas> cas = {
      {O::Autre, &libre, CP::Etat, A::Rien, nullptr},
      {O::Autre, &libre, CP::Label, A::Refus, "L'utilisateur DUPONT n'est pas un administrateur de ce planning !"},
      {O::Autre, &libre, CP::PortTcp, A::Refus, "L'utilisateur DUPONT n'est pas"},
      {O::AdministrateurPlanning, &libre, CP::Label, A::Editeur, nullptr},
      {O::Superviseur, &libre, CP::Base, A::Rien, nullptr},
      {O::Superviseur, &libre, CP::Poste, A::Confirmer, "Pour modifier le poste associé"},
      {O::Superviseur, &ouvert, CP::Poste, A::Refus, "Ce planning est ouvert."},
      {O::AdministrateurPlanning, &libre, CP::Administrateurs, A::ChoisirListe, nullptr},
      {O::Superviseur, &ouvert, CP::PortTcp, A::Refus, "Ce planning est en service."},
      {O::Superviseur, &libre, CP::PortTcp, A::Editeur, nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << int(c.Operateur) << " col " << int(c.Colonne));
    const TypeDecisionEcran d = DecisionEditionPlanning(c.Operateur, QStringLiteral("DUPONT"), *c.Ligne, c.Colonne);
    EXPECT_EQ(d.Action, c.Action);
    if (c.Message) {
      EXPECT_TRUE(d.Message.startsWith(QString::fromUtf8(c.Message))) << d.Message.toStdString();
    }
  }
  TypeLignePlanning sansPoste = libre;
  sansPoste.AvecPoste = false;
  const TypeDecisionEcran d = DecisionEditionPlanning(O::Superviseur, QString(), sansPoste, CP::Poste);
  EXPECT_EQ(d.Action, A::Refus);
  EXPECT_EQ(d.Titre, "Impossible de modifier le poste associé à un planning !");

  // Rename: trimmed, refused when another planning has the name.
  const auto autres = [](const QString& n) { return n == QStringLiteral("Collège"); };
  QString nom;
  // On success, the trimmed name is returned through the out parameter.
  EXPECT_EQ(DecisionRenommagePlanning(QStringLiteral("  Lycée "), autres, nom).Action, A::Appeler);
  EXPECT_EQ(nom, "Lycée");
  EXPECT_EQ(DecisionRenommagePlanning(QStringLiteral("Collège "), autres, nom).Message, "Ce nom est déjà utilisé dans la liste !");
  // Port: blanks removed, unchanged port does nothing, a used one is refused.
  const auto ports = [](const QString& p) { return p == QStringLiteral("49501"); };
  QString port;
  // All blanks are removed: " 49 500 " becomes the current 49500 and gives Rien, "49 501" hits a
  // used port, and "49502 " is accepted as 49502.
  EXPECT_EQ(DecisionPortPlanning(QStringLiteral(" 49 500 "), QStringLiteral("49500"), ports, port).Action, A::Rien);
  EXPECT_EQ(DecisionPortPlanning(QStringLiteral("49 501"), QStringLiteral("49500"), ports, port).Action, A::Refus);
  EXPECT_EQ(DecisionPortPlanning(QStringLiteral("49502 "), QStringLiteral("49500"), ports, port).Action, A::Appeler);
  EXPECT_EQ(port, "49502");
}

TEST(ReglesEcrans, AffectationsClicGlisserSuppression) {
  using L = TypeLigneAffectation;
  struct Cas {
    L Presse, Relache;
    bool Meme, Lisible, Admin, AdminPotentiel;
    A Action;
  };
  // A press and release on the same profile row opens a list; the same user row gives Rien.
  // Dragging a user onto a profile or another user calls, unless Admin is set without
  // AdminPotentiel. A release where Lisible is false gives Rien, even with Admin set.
  const std::vector<Cas> cas = {
      {L::Profil, L::Profil, true, true, false, false, A::ChoisirListe},
      {L::Utilisateur, L::Utilisateur, true, true, false, false, A::Rien},
      {L::Utilisateur, L::Profil, false, true, false, false, A::Appeler},
      {L::Utilisateur, L::Utilisateur, false, true, false, false, A::Appeler},
      {L::Utilisateur, L::Profil, false, true, true, false, A::Refus},
      {L::Utilisateur, L::Profil, false, true, true, true, A::Appeler},
      {L::Utilisateur, L::Aucune, false, false, false, false, A::Rien},
      {L::Profil, L::Utilisateur, false, true, false, true, A::Rien},
      {L::Utilisateur, L::Utilisateur, false, false, true, false, A::Rien},
  };
  for (const Cas& c : cas) {
    const TypeDecisionEcran d = DecisionRelachementAffectation(c.Presse, c.Relache, c.Meme, c.Lisible, c.Admin, c.AdminPotentiel);
    EXPECT_EQ(d.Action, c.Action) << int(c.Presse) << int(c.Relache) << c.Meme << c.Lisible << c.Admin << c.AdminPotentiel;
    if (d.Action == A::Refus) {
      EXPECT_EQ(d.Titre, "Affectation impossible !");
    }
  }
  // Deleting on a profile row does nothing; on a user row it asks for confirmation, quoting the
  // name given.
  EXPECT_EQ(DecisionSuppressionAffectation(L::Profil, QString()).Action, A::Rien);
  const TypeDecisionEcran d = DecisionSuppressionAffectation(L::Utilisateur, QStringLiteral("M. DUPONT Jean"));
  EXPECT_EQ(d.Action, A::Confirmer);
  EXPECT_TRUE(d.Message.contains(QStringLiteral("'M. DUPONT Jean'")));
}

}  // namespace
