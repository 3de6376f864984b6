<?php
// GET /000jngtirp/requestnew.php?newmodel=<model>&email=<address>: records a request to add a
// phone model to the catalog and acknowledges it with "ok".
declare(strict_types=1);

header('Content-Type: text/plain; charset=ISO-8859-1');
record('requests.log', [(string) ($_GET['newmodel'] ?? ''), (string) ($_GET['email'] ?? '')]);
echo "ok\n";
