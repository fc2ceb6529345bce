/*
 * Tests the plannings list screen. Three plannings in a map feed the source lambdas, treatments
 * change that map and record calls, and the message, confirmation and editor callbacks record what
 * was asked and answer from Reponse and Saisie. Ligne and Col turn a planning number and a column
 * id into grid coordinates, and Modifier sends the modification request and then the edit, as the
 * list does. Tests cover who may change which cell, cell texts and colours, the state pictures
 * drawn in the grid, the server panel, and a base with no planning that gains one while shown.
 */
#include "aide_captures_ecrans.h"
#include "ecran_plannings.h"
#include "groupe_box.h"
#include "images.h"
#include "liste_moteur.h"
#include "panel_titre.h"
#include "skin_liste.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// Three plannings: 100 closed with a workstation, 101 open, 102 open and in service (its data
// server connected). Operators: 1 the supervisor, 5 an administrator of 100 only, 9 nobody's.
struct EcranPlannings : ::testing::Test {
  void SetUp() override { Construire(); }
  // AVide leaves the map empty, so BaseSansPlanning can build a screen with no planning.
  void Construire(bool AVide = false) {
    if (!AVide) {
      Plannings[100] = {100, "Collège", "/srv/plannings/college.kdb", "SALLE-12", 0x0C00A8C0u, false, false, "49300", "ADM"};
      Plannings[101] = {101, "Lycée", "/srv/plannings/lycee.kdb", "", 0, true, false, "49301", ""};
      Plannings[102] = {102, "Université", "/srv/plannings/universite.kdb", "SERVEUR", 0x0100000Au, true, true, "49302", ""};
    }
    Ecran = new TFrameListeProfilsServeur;
    auto& s = Ecran->Source;
    // Names sort as Collège, Lycée, Université, so the rows are plannings 100, 101 and 102 in that
    // order.
    s.Plannings = [this] {
      // Rows follow the names.
      std::vector<std::pair<QString, uint32_t>> t;
      for (const auto& [n, p] : Plannings) t.emplace_back(p.Nom, n);
      std::sort(t.begin(), t.end());
      std::vector<uint32_t> r;
      for (const auto& e : t) r.push_back(e.second);
      return r;
    };
    s.Lire = [this](uint32_t n, TypePlanningEcran& p) {
      if (!Plannings.count(n)) return false;
      p = Plannings.at(n);
      return true;
    };
    // Operator 1 is supervisor of every planning, operator 5 administers planning 100 only, and
    // everyone else is neither.
    s.GenreOperateur = [](uint32_t o, uint32_t p) {
      return o == 1 ? TypeOperateurEcran::Superviseur
             : (o == 5 && p == 100) ? TypeOperateurEcran::AdministrateurPlanning
                                    : TypeOperateurEcran::Autre;
    };
    s.Login = [](uint32_t o) { return o == 1 ? QStringLiteral("SPR") : o == 5 ? QStringLiteral("ADM") : QStringLiteral("DUPONT"); };
    // Names are compared without regard to case, so "collège" offered for planning 101 collides
    // with planning 100's name.
    s.NomUtilise = [this](const QString& nom, uint32_t n) {
      for (const auto& [k, p] : Plannings)
        if (k != n && p.Nom.compare(nom, Qt::CaseInsensitive) == 0) return true;
      return false;
    };
    // Ports are compared as exact strings against the other plannings only, so a planning keeping
    // its own port is not a clash.
    s.PortUtilise = [this](const QString& port, uint32_t n) {
      for (const auto& [k, p] : Plannings)
        if (k != n && p.PortTcp == port) return true;
      return false;
    };
    // Only planning 102 has server details to show.
    s.Serveur = [](uint32_t n, TypeServeurPlanning& AServeur) {
      if (n != 102) return false;
      AServeur = {"13/12/2026 08:30:00", "10.0.0.1:49302", "Version : 7.4.0.12"};
      return true;
    };
    auto& t = Ecran->Traitements;
    t.Renommer = [this](uint32_t n, const QString& nom) {
      Appels << QStringLiteral("Renommer %1 %2").arg(n).arg(nom);
      Plannings[n].Nom = nom;
      return TypeResultatTraitement{true, {}};
    };
    t.ModifierPort = [this](uint32_t n, const QString& port) {
      Appels << QStringLiteral("Port %1 %2").arg(n).arg(port);
      Plannings[n].PortTcp = port;
      return TypeResultatTraitement{true, {}};
    };
    t.SupprimerPoste = [this](uint32_t n) {
      Appels << QStringLiteral("Poste %1").arg(n);
      Plannings[n].PosteHote.clear();
      Plannings[n].AdresseHote = 0;
      return TypeResultatTraitement{true, {}};
    };
    t.ChoisirAdministrateurs = [this](QWidget*, uint32_t n) {
      Appels << QStringLiteral("Administrateurs %1").arg(n);
      return true;
    };
    Ecran->Operateur = [this] { return Operateur; };
    Ecran->Message = [this](const QString& m, const QString& titre) { Messages << titre + " | " + m; };
    Ecran->Confirmer = [this](const QString& m, const QString& titre) {
      Questions << titre + " | " + m;
      return Reponse;
    };
    Ecran->EditeurNom = [this](int, int, const QString& initial) -> std::optional<QString> {
      Editeurs << initial;
      return Saisie;
    };
    // The port editor is the same lambda as the name editor, so Editeurs and Saisie serve both
    // columns.
    Ecran->EditeurPort = Ecran->EditeurNom;
    Ecran->Construire(nullptr);
    Ecran->resize(760, 360);
    Ecran->show();
    QApplication::processEvents();
  }
  void TearDown() override { delete Ecran; }
  // The grid row of a planning (data rows start below the two fixed rows).
  int Ligne(uint32_t n) {
    const std::vector<uint32_t> ordre = Ecran->Source.Plannings();
    // A planning's position in the sorted order plus 2. For example, 100 is grid row 2 and 102 is
    // row 4. A number that is not listed gives the number of plannings plus 2.
    return int(std::find(ordre.begin(), ordre.end(), n) - ordre.begin()) + 2;
  }
  // The grid column of a column id.
  int Col(const char* AId) {
    // Looks up the column by its id, then turns its display rank into a 0-based grid column.
    return Ecran->ListeProfils->GetRangAfficheColParNum(Ecran->ListeProfils->GetNumColParNom(QString::fromLatin1(AId))) - 1;
  }
  // The request, then the edit when allowed, as the list does.
  void Modifier(uint32_t n, const char* AId) {
    // The edit runs only when the request is accepted, so a refused request leaves only its
    // message.
    if (Ecran->ListeProfilsSurRequeteModification(Col(AId), Ligne(n))) Ecran->Editer(Col(AId), Ligne(n));
  }

  std::map<uint32_t, TypePlanningEcran> Plannings;
  TFrameListeProfilsServeur* Ecran = nullptr;
  uint32_t Operateur = 1;
  QStringList Appels, Messages, Questions, Editeurs;
  bool Reponse = true;
  std::optional<QString> Saisie;
};

TEST_F(EcranPlannings, QuiPeutModifierQuoi) {
  const QString refus9 = " | L'utilisateur DUPONT n'est pas un administrateur de ce planning !";
  struct Cas {
    uint32_t Operateur;
    uint32_t Planning;
    const char* Colonne;
    std::optional<QString> Saisie;
    QStringList Appels;
    QString Message;   // empty: none
    QString Question;  // empty: none
  };
  const QString titrePoste = "Impossible de modifier le poste associé à un planning !";
  // Spaces are stripped from ports and names are trimmed. " 49 3 00" becomes planning 100's 49300
  // and is refused. "49 301" is planning 101's own port, so nothing is called. "49 310 " becomes
  // Port 100 49310. Column 03 asks for confirmation and then removes the workstation, unless the
  // planning is open.
  const std::vector<Cas> cas = {
      {1, 100, "00", {}, {}, {}, {}},
      {9, 100, "00", {}, {}, {}, {}},
      {9, 100, "01", QStringLiteral("Autre"), {}, refus9, {}},
      {5, 101, "09", QStringLiteral("1"), {}, " | L'utilisateur ADM n'est pas un administrateur de ce planning !", {}},
      {1, 101, "01", QStringLiteral("collège"), {}, " | Ce nom est déjà utilisé dans la liste !", {}},
      {1, 100, "01", QStringLiteral(" Collège "), {"Renommer 100 Collège"}, {}, {}},
      {5, 100, "01", QStringLiteral("  Collège bis "), {"Renommer 100 Collège bis"}, {}, {}},
      {1, 100, "02", {}, {}, {}, {}},
      {5, 100, "03", {}, {"Poste 100"}, {}, titrePoste},
      {1, 101, "03", {}, {}, "Modification impossible ! | Ce planning est ouvert.", {}},
      {1, 100, "04", {}, {"Administrateurs 100"}, {}, {}},
      {1, 102, "09", QStringLiteral("1"), {}, "Modification impossible ! | Ce planning est en service.", {}},
      {1, 101, "09", QStringLiteral(" 49 3 00"), {}, " | Ce numéro de port TCP est déjà utilisé par un autre planning !", {}},
      {1, 101, "09", QStringLiteral("49 301"), {}, {}, {}},
      {5, 100, "09", QStringLiteral("49 310 "), {"Port 100 49310"}, {}, {}},
  };
  // Each case starts with empty records and its own operator and entry, so the expectations look
  // at that case alone.
  for (const Cas& c : cas) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Operateur).arg(c.Planning).arg(c.Colonne).toStdString());
    Appels.clear();
    Messages.clear();
    Questions.clear();
    Operateur = c.Operateur;
    Saisie = c.Saisie;
    Modifier(c.Planning, c.Colonne);
    EXPECT_EQ(Appels, c.Appels);
    EXPECT_EQ(Messages, c.Message.isEmpty() ? QStringList{} : QStringList{c.Message});
    if (c.Question.isEmpty()) {
      EXPECT_TRUE(Questions.isEmpty());
    } else {
      ASSERT_EQ(Questions.size(), 1);
      EXPECT_TRUE(Questions[0].startsWith(c.Question + " | Pour modifier le poste associé"));
      EXPECT_TRUE(Questions[0].endsWith("Voulez-vous supprimer le poste associé à ce planning ?"));
    }
  }
  // Without a workstation: only the explanation; a declined confirmation changes nothing.
  Appels.clear();
  Messages.clear();
  Operateur = 1;
  // The earlier case removed planning 100's workstation, so the operator only gets the explanation
  // and no confirmation.
  Modifier(100, "03");
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith(titrePoste + " | Pour modifier"));
  Plannings[100].PosteHote = "SALLE-3";
  Reponse = false;
  // With a workstation again, a declined confirmation removes nothing.
  Modifier(100, "03");
  EXPECT_TRUE(Appels.isEmpty());
}

TEST_F(EcranPlannings, TextesEtCouleurs) {
  // The workstation cell shows the host name with the host address in parentheses, and is empty
  // without a host.
  EXPECT_EQ(Ecran->TexteCellule(Col("03"), Ligne(100)), "SALLE-12 (192.168.0.12)");
  EXPECT_EQ(Ecran->TexteCellule(Col("03"), Ligne(101)), "");
  // The base cell shows only the file name, and its bubble shows the full path.
  EXPECT_EQ(Ecran->TexteCellule(Col("02"), Ligne(100)), "college.kdb");
  EXPECT_EQ(Ecran->TexteBulle(Col("02"), Ligne(100)), "/srv/plannings/college.kdb");
  EXPECT_EQ(Ecran->TexteBulle(Col("04"), Ligne(100)), "ADM");
  EXPECT_EQ(Ecran->TexteCellule(Col("00"), Ligne(100)), "Planning fermé");
  EXPECT_EQ(Ecran->TexteCellule(Col("00"), Ligne(101)), "Planning arrêté");
  EXPECT_EQ(Ecran->TexteCellule(Col("00"), Ligne(102)), "Planning en service");
  // The open planning that is not in service is drawn in italics.
  EXPECT_TRUE(Ecran->LigneItalique(Ligne(101)));
  EXPECT_FALSE(Ecran->LigneItalique(Ligne(100)));
  // The light cells of each state, as the supervisor sees them: E. Label Base Poste Administ. Port.
  const std::map<uint32_t, QString> claires{{100, "001100"}, {101, "101100"}, {102, "111101"}};
  const char* ids[] = {"00", "01", "02", "03", "04", "09"};
  for (const auto& [n, attendu] : claires) {
    QString vu;
    for (const char* id : ids) vu += Ecran->CelluleClaire(Col(id), Ligne(n)) ? '1' : '0';
    EXPECT_EQ(vu, attendu) << n;
  }
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("plannings_spr"));
  // Someone who administers only 100 sees every other planning's row light.
  Operateur = 5;
  // For operator 5, every cell of planning 101 is light, and planning 100 looks as it does to the
  // supervisor.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(Ecran->CelluleClaire(Col(ids[i]), Ligne(101)));
    EXPECT_EQ(Ecran->CelluleClaire(Col(ids[i]), Ligne(100)), claires.at(100)[i] == QLatin1Char('1'));
  }
  // Repaints the grid so the capture shows operator 5's colours.
  Ecran->ListeProfils->update();
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("plannings_administrateur"));
}

TEST_F(EcranPlannings, ImagesDEtat) {
  // Column "E." shows the pictures of the resources: the one of a planning in service, the one of
  // an open planning, nothing for a closed one.
  QImage images[2];
  for (const bool enService : {false, true}) {
    const auto g = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage,
                                             enService ? QStringLiteral("PlanningPublie") : QStringLiteral("PlanningCharge"));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Image.size(), QSize(14, 14)) << "the picture is in the resources";
    images[enService] = g->Image;
  }
  // The two pictures must differ, or the checks below could not tell the two states apart.
  EXPECT_NE(images[0], images[1]);
  TKrVStringList* l = Ecran->ListeProfils->ListeInterne();
  const QImage vue = l->viewport()->grab().toImage();
  const auto cellule = [&](uint32_t APlanning) { return l->CellRect(Col("00"), Ligne(APlanning)); };
  // The picture's opaque pixels are on the screen, somewhere in the cell (but for the few the
  // list's dotted focus line covers).
  const auto montre = [&](const QRect& ACellule, const QImage& AImage) {
    // Tries every offset from 2 pixels outside the cell to 2 pixels past the point where the
    // picture still fits, and compares only the picture's fully opaque pixels.
    for (int dy = -2; dy + AImage.height() <= ACellule.height() + 2; ++dy)
      for (int dx = -2; dx + AImage.width() <= ACellule.width() + 2; ++dx) {
        int egaux = 0, opaques = 0;
        for (int y = 0; y < AImage.height(); ++y)
          for (int x = 0; x < AImage.width(); ++x)
            if (qAlpha(AImage.pixel(x, y)) == 255) {
              ++opaques;
              egaux += vue.pixelColor(ACellule.left() + dx + x, ACellule.top() + dy + y).rgb() ==
                       AImage.pixelColor(x, y).rgb();
            }
        // At least nine tenths of the opaque pixels must match. For example, 150 opaque pixels
        // need at least 135 equal ones, since 135 * 10 >= 150 * 9.
        if (opaques > 0 && egaux * 10 >= opaques * 9) return true;
      }
    return false;
  };
  EXPECT_TRUE(montre(cellule(102), images[1]));
  EXPECT_TRUE(montre(cellule(101), images[0]));
  // The closed planning shows neither picture.
  EXPECT_FALSE(montre(cellule(100), images[0]));
  EXPECT_FALSE(montre(cellule(100), images[1]));
}

TEST_F(EcranPlannings, PanneauDuServeur) {
  EXPECT_FALSE(Ecran->KrVPanelInfos->isVisible());
  const auto choisir = [this](std::vector<uint32_t> ANumeros) {
    Ecran->ListeProfils->ViderSelection();
    // SelectionnerLigne takes the grid row less 1, and the selection handler is then called
    // directly.
    for (uint32_t n : ANumeros) Ecran->ListeProfils->SelectionnerLigne(unsigned(Ligne(n) - 1));
    Ecran->ListeProfilsSurSelection();
  };
  choisir({101});
  // The panel appears only when a single planning in service is selected: not for 101 alone, and
  // not for 102 and 101 together.
  EXPECT_FALSE(Ecran->KrVPanelInfos->isVisible());
  choisir({102});
  ASSERT_TRUE(Ecran->KrVPanelInfos->isVisible());
  EXPECT_EQ(Ecran->LabelServeurSelectionne->Caption(), "Université");
  EXPECT_EQ(Ecran->LabelAdresseHote->text(), "Adresse IP : 10.0.0.1:49302");
  EXPECT_EQ(Ecran->LabelHeureConnexion->text(), "13/12/2026 08:30:00");
  // The list ends above the panel, so the panel covers none of its rows.
  EXPECT_LE(Ecran->ListeProfils->geometry().bottom(), Ecran->KrVPanelInfos->geometry().top());
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("plannings_panneau"));
  choisir({102, 101});
  EXPECT_FALSE(Ecran->KrVPanelInfos->isVisible());
}

TEST_F(EcranPlannings, BaseSansPlanning) {
  // The fixture's screen is deleted first, because Construire makes a new one.
  delete Ecran;
  Plannings.clear();
  Construire(true);
  EXPECT_FALSE(Ecran->ListeProfils->isVisible());
  EXPECT_TRUE(Ecran->Label1->isVisible());
  EXPECT_GT(Ecran->Label1->geometry().top(), Ecran->PanelTitreListe->geometry().bottom());
  EXPECT_EQ(Ecran->Label1->text(), "Aucun planning créé !\n\nLa création des plannings se fait sur Serveur ORBALIS.");
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("plannings_vide"));
  // A data server announces its planning while the screen is shown: the window's refresh shows
  // the list with it, without the screen being made again.
  Plannings[100] = {100, "Collège", "/srv/plannings/college.kdb", "SALLE-12", 0x0C00A8C0u, true, true, "49300", ""};
  Ecran->Actualiser();
  EXPECT_TRUE(Ecran->ListeProfils->isVisible());
  EXPECT_FALSE(Ecran->Label1->isVisible());
  // One planning gives 3 rows, the two fixed rows plus its own, which matches the +2 used in
  // Ligne.
  EXPECT_EQ(Ecran->ListeProfils->ListeInterne()->Liste.RowCount(), 3);
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("plannings_apparu"));
  // The last one gone, the screen says again how one is made.
  Plannings.clear();
  // Actualiser on the same screen switches back to the label once the map is empty.
  Ecran->Actualiser();
  EXPECT_FALSE(Ecran->ListeProfils->isVisible());
  EXPECT_TRUE(Ecran->Label1->isVisible());
}

}  // namespace
