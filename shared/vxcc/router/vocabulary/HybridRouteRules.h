#pragma once

// The two rules by which a hybrid computation prefers the route server's route to the
// one computed on board. Single precision, as the rules were tuned.

// A route longer than the air distance allows: twice the distance under 5 km, 1.6 times
// up to 25 km, 1.4 times beyond.
bool isRouteTooLong(float airDistanceMetres, float routeLengthMetres);
// The server's route saves more than a minute.
bool isServerRouteFaster(float serverSeconds, float onboardSeconds);
