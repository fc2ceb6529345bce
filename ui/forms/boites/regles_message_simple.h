#pragma once
// The rules by which a simple-message request (a kind byte, a button byte, a text and a title)
// becomes a message box: the box's kind, its buttons, the answer when nothing is shown, and the
// width fitted to the text.

#include "boite_dialogue.h"

#include <cstdint>

enum class TGenreBoiteMessage { Information, Confirmation, Generale, MrFiche };

// The box of a kind byte: 0 and 3 information, 1 confirmation, 4 picture box, any other general.
TGenreBoiteMessage GenreBoiteMessage(std::uint8_t AType);
// True for the kinds that ask a question (confirmation and general boxes).
bool QuestionMessage(std::uint8_t AType);
// The answer of a request that is not shown: Yes for kind 0, OK for kinds 3 and 4; a question
// nobody saw does not go ahead: it answers as its box closed with Escape would (Cancel, else No
// to all, else No, else Fermer's OK, else nothing).
int ReponseMessageNonAffiche(std::uint8_t AType, std::uint8_t ABoutons);
// The buttons of a button byte (bit n = 2 to the power n): 0 Yes, 1 No, 2 Cancel, 3 Valider when
// the byte is 12 exactly and Fermer otherwise, 4 Retry, 6 Yes to all, 7 No to all; bit 5 none.
TVmBDBoutons BoutonsOctetMessage(std::uint8_t ABoutons);
// The buttons a request's box gets: the byte's for the confirmation and general kinds, Fermer
// alone for the others.
TVmBDBoutons BoutonsBoiteMessage(std::uint8_t AType, std::uint8_t ABoutons);
// The width fitted to a message and its title: the largest of 300, each line's width + 30 in
// Arial 9 points, and the title's width + 30 in the same font bold.
int LargeurAjusteeMessage(const QString& AMessage, const QString& ATitre);
