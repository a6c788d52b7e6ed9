#pragma once

class AuthController;

// Who may start a connection from disconnected, as the connection slider decides before it
// hands over to the access gate: a visitor signs in first; an account without a plan needs
// ads-based access and, for a coin-paid session, enough coins.
namespace ConnectionAccess {

enum class Refusal { None, SignIn, Upgrade, Coins };

// auth none or signed out: nobody is signed in.
Refusal refusalFor(const AuthController *auth);
// Opens the prompt that answers a refusal: the sign-in, upgrade or not-enough-coins prompt
// (the last only while the coin system is on).
void showPrompt(Refusal refusal, const AuthController *auth);

} // namespace ConnectionAccess
