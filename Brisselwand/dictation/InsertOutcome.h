#pragma once

// What text insertion did with a piece of dictated text.
enum class InsertOutcome {
    typed = 0,  // pasted into the focused window; the clipboard comes back after 0.5 s
    copied = 1, // synthetic keys are not possible: the text was left on the clipboard only
    secure = 2, // another program holds the keyboard (a password prompt): nothing was done
};
