// Placeholder so the area builds before its first source lands; delete when adding one.
