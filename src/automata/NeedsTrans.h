#pragma once

/*
    The sequence engine builds without the framework, yet some of its messages
    reach the user through the framework's translation table (the automata
    panel and the launch translate them when they show them). They are marked
    with the framework's own marker, defined here exactly as the framework
    defines it so that both definitions agree, which lets the translation files
    be checked for every one of them.
*/
#ifndef NEEDS_TRANS
 #define NEEDS_TRANS(stringLiteral) (stringLiteral)
#endif
