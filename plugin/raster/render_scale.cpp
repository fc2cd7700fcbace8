// PLACEHOLDER until the scale context lands.
