<?php echo "CodeIgniter on PHP ", PHP_MAJOR_VERSION, "\n";
