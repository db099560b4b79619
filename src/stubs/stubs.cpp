// Placeholders for facilities still to come.
