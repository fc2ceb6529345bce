// The constant header of the file journal: the page that keeps the events written after it and
// shows them with filters. The script builds the page with text nodes only: no text of an event is
// ever read as markup.

#include "journal_evenements_html.h"

namespace {

// The string ends inside an open BODY with no closing tags, so AjouterEvenement calls written
// after it run while the page parses, and Initialisation, at onload, builds the lists and table
// once all have run. Numero counts from 1 in file order. Date "05/03/…" with time "14:07:09:250"
// gives day 5, March, 14:07:09.250; a part that is not a number counts as 0. An empty choice, or a
// date missing day, month or year, leaves that filter off; the end bound always ends at second
// 59.999, so it is inclusive. Rows sort newest first, ties in file order, and rows sharing a
// timestamp share a shade.
const char16_t* const TexteEntete = uR"ENTETE(<HTML>
 <HEAD>
  <META http-equiv="Content-Type" content="text/html; charset=utf-8">
  <STYLE id="Style" type="text/css">
   .hide { display: none; }
   .information { font-family: Verdana; font-size: 11px; background-color: #BBBBBB; padding: 4px; }
   .saisie { font-family: Verdana; font-size: 11px; }
   .saisietexte { font-family: Verdana; font-size: 11px; text-align: right; }
   .bouton { font-family: Verdana; font-size: 11px; font-weight: bold; }
   .case { font-family: Verdana; font-size: 11px; }
   .contenu { font-family: Verdana; font-size: 10px; height: 25px; border-bottom: 1px solid black; border-right: 1px solid black; padding: 2px; white-space: pre-wrap; }
   .contenuborddroit { font-family: Verdana; font-size: 10px; height: 25px; border-bottom: 1px solid black; border-right: 1px solid black; padding: 2px; }
   .contenubordgauche { font-family: Verdana; font-size: 10px; height: 25px; border-bottom: 1px solid black; border-left: 1px solid black; border-right: 1px solid black; padding: 2px; }
   .contenuvide { font-family: Verdana; font-size: 10px; height: 25px; }
   .titre { font-family: Verdana; font-size: 13px; font-weight: bold; }
   .titrebord { font-family: Verdana; font-size: 12px; font-weight: bold; border: 1px solid black; }
   .titretableau { font-family: Verdana; font-size: 11px; font-weight: bold; height: 25px; border-top: 1px solid black; border-bottom: 1px solid black; border-right: 1px solid black; background-color: #BBBBBB; }
   .recapitulatif { font-family: Verdana; font-size: 11px; height: 25px; }
   .recapitulatifbas { font-family: Verdana; font-size: 11px; height: 25px; border-bottom: 1px solid black; }
   .recapitulatifborddroit { font-family: Verdana; font-size: 11px; height: 25px; border-right: 1px solid black; }
   .recapitulatifbasborddroit { font-family: Verdana; font-size: 11px; height: 25px; border-bottom: 1px solid black; border-right: 1px solid black; }
   .recapitulatiftitre { font-family: Verdana; font-size: 12px; font-weight: bold; height: 25px; }
   .recapitulatiftitrebis { font-family: Verdana; font-size: 12px; font-weight: bold; height: 25px; background-color: #BBBBBB; }
  </STYLE>
  <SCRIPT type="text/javascript">
   var NbEvenements = 0;
   var Evenements = [];
   var Colonnes = ["ProcessID", "Catégorie", "Priorité", "Description", "Detail", "Date", "Heure"];

   function Nombre(ATexte) {
     var n = parseInt(ATexte, 10);
     return isNaN(n) ? 0 : n;
   }

   function CreerEvenement(AProcessID, ACategorie, APriorite, AInfos, ADetail, AStringDate, AStringTime) {
     var d = String(AStringDate).split("/");
     var h = String(AStringTime).split(":");
     var e = {};
     e.Numero = NbEvenements;
     e.ProcessID = String(AProcessID);
     e.Categorie = String(ACategorie);
     e.Priorite = String(APriorite);
     e.Date = new Date(Nombre(d[2]), Nombre(d[1]) - 1, Nombre(d[0]), Nombre(h[0]), Nombre(h[1]), Nombre(h[2]), Nombre(h[3]));
     e.Cellules = [e.ProcessID, e.Categorie, e.Priorite, String(AInfos), String(ADetail), String(AStringDate), String(AStringTime)];
     return e;
   }

   function AjouterEvenement(AProcessID, ACategorie, APriorite, AInfos, ADetail, AStringDate, AStringTime) {
     NbEvenements++;
     Evenements.push(CreerEvenement(AProcessID, ACategorie, APriorite, AInfos, ADetail, AStringDate, AStringTime));
   }

   function Element(ANom, AClasse, ATexte) {
     var e = document.createElement(ANom);
     if (AClasse) e.className = AClasse;
     if (ATexte !== undefined) e.appendChild(document.createTextNode(ATexte));
     return e;
   }

   function Vider(AElement) {
     while (AElement.firstChild) AElement.removeChild(AElement.firstChild);
   }

   function Distinctes(AChamp) {
     var vues = {};
     var valeurs = [];
     for (var i = 0; i < Evenements.length; i++) {
       var v = Evenements[i][AChamp];
       if (!Object.prototype.hasOwnProperty.call(vues, "v" + v)) {
         vues["v" + v] = true;
         valeurs.push(v);
       }
     }
     valeurs.sort();
     return valeurs;
   }

   function Liste(AId, AChamp) {
     var liste = Element("select", "saisie");
     liste.id = AId;
     liste.appendChild(Element("option", "", ""));
     var valeurs = Distinctes(AChamp);
     for (var i = 0; i < valeurs.length; i++) {
       var choix = Element("option", "", valeurs[i]);
       choix.value = valeurs[i];
       liste.appendChild(choix);
     }
     return liste;
   }

   function Saisie(AId, ATaille, AValeur) {
     var saisie = Element("input", "saisietexte");
     saisie.type = "text";
     saisie.id = AId;
     saisie.size = ATaille;
     saisie.maxLength = ATaille;
     saisie.value = AValeur;
     return saisie;
   }

   function CaseDate(APrefixe, AHeure, AMinute) {
     var c = Element("td", "case");
     c.appendChild(Saisie(APrefixe + "Jour", 2, ""));
     c.appendChild(document.createTextNode(" / "));
     c.appendChild(Saisie(APrefixe + "Mois", 2, ""));
     c.appendChild(document.createTextNode(" / "));
     c.appendChild(Saisie(APrefixe + "Annee", 2, ""));
     c.appendChild(document.createTextNode(" à "));
     c.appendChild(Saisie(APrefixe + "Heure", 2, AHeure));
     c.appendChild(document.createTextNode(" : "));
     c.appendChild(Saisie(APrefixe + "Minute", 2, AMinute));
     return c;
   }

   function Valeur(AId) {
     return document.getElementById(AId).value;
   }

   function LireDate(APrefixe, AFin) {
     var jour = Valeur(APrefixe + "Jour"), mois = Valeur(APrefixe + "Mois"), annee = Valeur(APrefixe + "Annee");
     if (jour === "" || mois === "" || annee === "") return null;
     var heure = Valeur(APrefixe + "Heure"), minute = Valeur(APrefixe + "Minute");
     return new Date(2000 + Nombre(annee), Nombre(mois) - 1, Nombre(jour),
                     heure === "" ? (AFin ? 23 : 0) : Nombre(heure), minute === "" ? (AFin ? 59 : 0) : Nombre(minute),
                     AFin ? 59 : 0, AFin ? 999 : 0);
   }

   function CreerFiltres() {
     var table = Element("table", "");
     table.cellSpacing = 0;
     var titres = Element("tr", "");
     var libelles = ["ProcessID", "Catégorie", "Priorité", "Du", "Au", ""];
     for (var i = 0; i < libelles.length; i++) titres.appendChild(Element("td", "titre", libelles[i]));
     table.appendChild(titres);
     var ligne = Element("tr", "");
     var c;
     c = Element("td", "case"); c.appendChild(Liste("FiltreProcessID", "ProcessID")); ligne.appendChild(c);
     c = Element("td", "case"); c.appendChild(Liste("FiltreCategorie", "Categorie")); ligne.appendChild(c);
     c = Element("td", "case"); c.appendChild(Liste("FiltrePriorite", "Priorite")); ligne.appendChild(c);
     ligne.appendChild(CaseDate("Debut", "0", "00"));
     ligne.appendChild(CaseDate("Fin", "23", "59"));
     c = Element("td", "case");
     var bouton = Element("input", "bouton");
     bouton.type = "button";
     bouton.value = "Valider";
     bouton.onclick = Appliquer;
     c.appendChild(bouton);
     ligne.appendChild(c);
     table.appendChild(ligne);
     var zone = document.getElementById("TabReq");
     Vider(zone);
     zone.appendChild(table);
   }

   function Comparer(A, B) {
     var d = B.Date.getTime() - A.Date.getTime();
     return d !== 0 ? d : A.Numero - B.Numero;
   }

   function Appliquer() {
     var processus = Valeur("FiltreProcessID"), categorie = Valeur("FiltreCategorie"), priorite = Valeur("FiltrePriorite");
     var debut = LireDate("Debut", false), fin = LireDate("Fin", true);
     var retenus = [];
     for (var i = 0; i < Evenements.length; i++) {
       var e = Evenements[i];
       if (processus !== "" && e.ProcessID !== processus) continue;
       if (categorie !== "" && e.Categorie !== categorie) continue;
       if (priorite !== "" && e.Priorite !== priorite) continue;
       if (debut !== null && e.Date.getTime() < debut.getTime()) continue;
       if (fin !== null && e.Date.getTime() > fin.getTime()) continue;
       retenus.push(e);
     }
     retenus.sort(Comparer);
     var table = Element("table", "");
     table.cellSpacing = 0;
     table.width = "100%";
     var titres = Element("tr", "");
     for (var t = 0; t < Colonnes.length; t++)
       titres.appendChild(Element("td", t === 0 ? "titrebord" : "titretableau", Colonnes[t]));
     table.appendChild(titres);
     var couleurs = ["#FFFFFF", "#F3F3F3"];
     var couleur = 1;
     var precedente = null;
     for (var r = 0; r < retenus.length; r++) {
       var valeur = retenus[r].Date.getTime();
       if (precedente === null || valeur !== precedente) couleur = 1 - couleur;
       precedente = valeur;
       var ligne = Element("tr", "");
       ligne.style.backgroundColor = couleurs[couleur];
       for (var k = 0; k < retenus[r].Cellules.length; k++)
         ligne.appendChild(Element("td", k === 0 ? "contenubordgauche" : "contenu", retenus[r].Cellules[k]));
       table.appendChild(ligne);
     }
     var page = document.getElementById("Page");
     Vider(page);
     page.appendChild(table);
   }

   function Initialisation() {
     var filtres = document.getElementById("DescriptionFiltres");
     Vider(filtres);
     filtres.appendChild(Element("p", "titre", "Choisissez les filtres à appliquer sur les évènements du journal :"));
     CreerFiltres();
     var affichage = document.getElementById("DescriptionAffichage");
     Vider(affichage);
     affichage.appendChild(Element("p", "titre", "Liste des évènements correspondants aux filtres appliqués :"));
     Appliquer();
   }
  </SCRIPT>
 </HEAD>
 <BODY onload="Initialisation()">
  <DIV id="DescriptionFiltres"></DIV>
  <DIV id="TabReq"></DIV>
  <DIV id="DescriptionAffichage"></DIV>
  <DIV id="Page"></DIV>
  <NOSCRIPT> Pour afficher le journal d'évènements vous devez activer le Javascript.</NOSCRIPT>)ENTETE";

}  // namespace

// Returns the constant header of the file journal, built on the first call only.
QString EnteteJournalHTML() {
  // A function-local static is initialised once even when threads race to the first call, so the
  // lambda's work is never repeated.
  static const QString entete = [] {
    // U+FEFF, the byte order mark, comes first, ahead of the <HTML> tag; QString::fromUtf16 reads
    // TexteEntete up to the terminating null char16_t that the raw string literal supplies.
    QString texte = QStringLiteral("\uFEFF") + QString::fromUtf16(TexteEntete);
    // Each line feed of the raw literal becomes CR LF, so a line such as " <HEAD>" ends in CR LF
    // and the text grows by one character per line.
    texte.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return texte;
  }();
  // Every caller gets this same cached text.
  return entete;
}
