#pragma once

class QApplication;

// The measurements of scripts/bench. Each prints its samples on standard output, one a line,
// for the script to take the medians of; a non-zero result means the run went wrong.

// Launch to the first frame drawn of the client's root view (root) or of a bare Qt Quick
// window built the same way: "<ms> <peak RSS kB>".
int startToFirstFrame(QApplication &app, bool root, long long launchNs);

// Slider release past the connect threshold to Connected, on the simulated machine with the
// stand-in sing-box and driver, in real time: "mandated <ms>" once, then "connect <ms>" a run.
int sliderReleaseToConnected(int runs);

// A 1,000-server answer of the stand-in backend to the next frame of the home screen that
// shows them in its server grid: "grid <UI-thread CPU ms> <UI-thread wall ms> <frame ms>" a
// run, the UI thread's work up to the grid's last change, then the frame that shows it.
int serverAnswerToDrawnGrid(int runs);

// The CPU the home screen costs while nothing happens but its perpetual animations, against a
// window of the same size animating one small item without end, and with the home window
// hidden: "idle-home <cpu s/s>", "idle-reference <cpu s/s>", "idle-hidden <cpu s/s>" a round.
int idleHomeCpu(int rounds, int sampleMs);

// The largest hostile legal documents a dialog accepts, sanitised, made blocks and opened in a
// list of rich-text rows as the dialogs show them: "legal <CPU ms> <CPU ms to the rows> <wall
// ms> <shape>"; the UI thread's CPU from its rows to the first frame against the same for a
// document of plain prose of its size, "legal-open <ratio> <ms> <plain ms> <shape>" (the rows
// are prepared off the UI thread as a document arrives); and the UI thread's CPU to scroll one
// page from places along it against the same in the plain document, "legal-scroll <ratio> <ms>
// <plain ms> <shape>". A shape each, the medians of rounds.
int hostileLegalLayout(int rounds);

// The platform's own cost of a script's text: about a block of the text of each script shape
// (Thai, Devanagari, emoji, combining marks) alone, as one paragraph in one document, against
// Latin prose of the same length, opened in the same window from its rows to the first frame:
// "legal-script <ratio> <ms> <plain ms> <shape>".
int scriptsOwnCost(int rounds);

// The sanitiser and the rewrite on each hostile shape at the largest accepted size against
// half of it: "sanitiser <median ratio> <shape>" a shape.
int sanitiserGrowth(int rounds);

// The legal service's road for the largest documents a reader accepts and for answers too long
// to show, from the request to the documents stored or refused (the answer read, parsed,
// sanitised and rewritten off the UI thread): "legal-road <median ms> <answer>" an answer.
int legalServiceRoad(int rounds);

// 50,000 devices and 50,000 plans answered by the stand-in backend, from the request to the
// list cut to its bound: "devices <ms>" and "plans <ms>" a round.
int hugeListsAnswered(int rounds);

// A long-running command's handle dropped: "dropped <drop ms> <ms until the process is gone>"
// a round.
int droppedCommandEnds(int rounds);
