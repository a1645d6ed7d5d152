// The game folders fill up issue by issue; this keeps the game library non-empty.
