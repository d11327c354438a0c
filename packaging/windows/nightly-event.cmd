@echo off
rem Orbitrant's nightly move for Windows: the command that the Task
rem Scheduler task (orbitrant-nightly.xml beside it) or a BBS's nightly
rem maintenance event runs, after the door game's own maintenance and while
rem no one is in the game. Put it beside orbitrant.exe in the game's data
rem directory (where TWPLAN.DAT is), or fill in the settings below.
rem
rem The move's lines are added to the log, between a line that says which
rem try it is and one with the move's exit status. When the game files were
rem locked (exit status 75, busy), the move is tried again a few times, a few
rem minutes apart. The script ends with the move's exit status: 0 done,
rem 1 failed, 2 usage, 75 busy.

setlocal

rem The game's data directory (TWPLAN.DAT), by default this script's own.
for %%D in ("%~dp0.") do set "GAME_DIR=%%~fD"
rem The program, and where the move's lines go.
set "ORBITRANT=%GAME_DIR%\orbitrant.exe"
set "LOG=%GAME_DIR%\orbitrant.log"

set TRIES=3
set WAIT_SECONDS=300

if not exist "%GAME_DIR%\" (
    echo nightly-event: %GAME_DIR%: no such directory 1>&2
    exit /b 1
)
cd /d "%GAME_DIR%"

set TRY=1
:again
>>"%LOG%" echo %DATE% %TIME% nightly move, try %TRY% of %TRIES%
"%ORBITRANT%" MOVE >>"%LOG%" 2>&1
set STATUS=%ERRORLEVEL%
>>"%LOG%" echo %DATE% %TIME% nightly move ended with status %STATUS%
if not "%STATUS%"=="75" goto done
if %TRY% geq %TRIES% goto done
set /a TRY+=1
rem ping waits where timeout cannot (it needs a console's input): one
rem second between each of its WAIT_SECONDS + 1 echoes.
set /a PINGS=WAIT_SECONDS+1
ping -n %PINGS% 127.0.0.1 >nul 2>&1
goto again

:done
exit /b %STATUS%
