#pragma once
// The key of a stored login for the comparison without case (comparaison_textes.h): two logins
// compare equal (TypeLoginCrypte::ComparerAvec answers 0) exactly when their keys hold the same
// bytes, so that logins are matched through a hash of their keys. The clear login is rebuilt only
// in a buffer wiped before the call returns; the key itself is as sensitive as the login and its
// holder wipes it when done.

#include "login_chiffre.h"

#include <cstdint>

// As CleTexteSansCasse: the key goes into ATampon when it holds it (ACapacite bytes), and the
// answer is its length, larger than ACapacite when the buffer is too small.
int CleLoginSansCasse(const TypeLoginCrypte& ALogin, uint8_t* ATampon, int ACapacite);
